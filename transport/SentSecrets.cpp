#include "transport/SentSecrets.h"

#include <algorithm>

#include "transport/TrafficLog.h"

// At an allocation failure a value is not remembered (only its later echoes
// would show) and nothing is thrown: both run inside a send or a receive.
void CSentSecrets::Remember(const void* engine, std::string_view request) try {
    std::vector<std::string> found;
    KxForEachSecret(request, [&](std::string_view value) {
        if (value.size() >= kMinLength) found.emplace_back(value);
    });
    if (found.empty()) return;
    std::lock_guard<std::mutex> guard(m_lock);
    Values& slot = m_values[engine];
    std::vector<std::string> kept = slot ? *slot : std::vector<std::string>{};
    for (std::string& value : found) {
        auto same = std::find(kept.begin(), kept.end(), value);
        if (same != kept.end()) kept.erase(same);
        if (kept.size() == kKept) kept.erase(kept.begin());
        kept.push_back(std::move(value));
    }
    slot = std::make_shared<const std::vector<std::string>>(std::move(kept));
} catch (...) {
}

std::vector<std::string> CSentSecrets::Of(const void* engine) try {
    return *Shared(engine);
} catch (...) {
    return {};
}

CSentSecrets::Values CSentSecrets::Shared(const void* engine) {
    // An empty list that owns nothing: handing it out never allocates.
    static const std::vector<std::string> kEmpty;
    static const Values kNone(Values(), &kEmpty);
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_values.find(engine);
    return found == m_values.end() || !found->second ? kNone : found->second;
}

void CSentSecrets::Forget(const void* engine) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_values.erase(engine);
}

CSentSecrets& KxSentSecrets() {
    static CSentSecrets secrets;
    return secrets;
}
