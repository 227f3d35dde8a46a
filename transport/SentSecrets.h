#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // The same with the values already picked out of the request (shorter
    // ones are skipped here). A send whose values are the most recent ones
    // already changes nothing.
    void RememberValues(const void* engine, const std::vector<std::string_view>& found);
    using Values = std::shared_ptr<const std::vector<std::string>>;

    // The values remembered for engine, most recent last.
    std::vector<std::string> Of(const void* engine);
    // The same, shared. Never null.
    Values Shared(const void* engine);
    // The same again for the logging paths of send and receive threads: the
    // calling thread keeps the last list it was handed, and takes the lock
    // only when the record changed since (one atomic load otherwise). Valid
    // until this thread's next call of Current.
    const std::vector<std::string>& Current(const void* engine);
    // Drops what engine's connections sent; called when a connection goes away.
    void Forget(const void* engine);

private:
    Values SharedLocked(const void* engine);

    std::mutex m_lock;  // guards m_values; each list is replaced whole, never changed in place
    std::unordered_map<const void*, Values> m_values;
    // Bumped under m_lock after each change of m_values: a thread's cached
    // list is current while the version it noted still stands.
    std::atomic<uint64_t> m_version{1};
};

// The process-wide record.
CSentSecrets& KxSentSecrets();
