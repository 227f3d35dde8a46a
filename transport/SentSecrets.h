#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The secret values each engine has sent (passwords, new passwords, tag 510
// values), so that a copy of one a server echoes under any other tag, or in
// free text, is masked in the logs as well. Sends record on host threads;
// receive threads read when they log.
class CSentSecrets {
public:
    // Shorter values are not remembered: masking every "ab" would make the
    // logs unreadable and hides next to nothing.
    static constexpr size_t kMinLength = 4;
    // Per engine, the most recent distinct values; an older one drops out.
    static constexpr size_t kKept = 8;

    // Remembers the secret values a request text carries, by the rules of
    // MaskSecrets.
    void Remember(const void* engine, std::string_view request);
    using Values = std::shared_ptr<const std::vector<std::string>>;

    // The values remembered for engine, most recent last.
    std::vector<std::string> Of(const void* engine);
    // The same, shared: the logging paths of send and receive threads take a
    // reference under the lock instead of copying every value for each line.
    // Never null.
    Values Shared(const void* engine);
    // Drops what engine's connections sent; called when a connection goes away.
    void Forget(const void* engine);

private:
    std::mutex m_lock;  // guards m_values; each list is replaced whole, never changed in place
    std::unordered_map<const void*, Values> m_values;
};

// The process-wide record.
CSentSecrets& KxSentSecrets();
