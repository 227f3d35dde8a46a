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
    std::vector<std::string>& kept = m_values[engine];
    for (std::string& value : found) {
        auto same = std::find(kept.begin(), kept.end(), value);
        if (same != kept.end()) kept.erase(same);
        if (kept.size() == kKept) kept.erase(kept.begin());
        kept.push_back(std::move(value));
    }
} catch (...) {
}

std::vector<std::string> CSentSecrets::Of(const void* engine) try {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_values.find(engine);
    return found == m_values.end() ? std::vector<std::string>{} : found->second;
} catch (...) {
    return {};
}

void CSentSecrets::Forget(const void* engine) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_values.erase(engine);
}

CSentSecrets& KxSentSecrets() {
    static CSentSecrets secrets;
    return secrets;
}
