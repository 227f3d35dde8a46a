#include "transport/SentSecrets.h"

#include <algorithm>

#include "platform/ThreadObject.h"
#include "transport/TrafficLog.h"

// At an allocation failure a value is not remembered (only its later echoes
// would show) and nothing is thrown: both run inside a send or a receive.
void CSentSecrets::Remember(const void* engine, std::string_view request) try {
    std::vector<std::string_view> found;
    KxForEachSecret(request, [&](std::string_view value) { found.push_back(value); });
    RememberValues(engine, found);
} catch (...) {
}

void CSentSecrets::RememberValues(const void* engine, const std::vector<std::string_view>& found) try {
    if (std::none_of(found.begin(), found.end(), [](std::string_view v) { return v.size() >= kMinLength; })) return;
    std::lock_guard<std::mutex> guard(m_lock);
    Values& slot = m_values[engine];
    std::vector<std::string> kept = slot ? *slot : std::vector<std::string>{};
    for (std::string_view value : found) {
        if (value.size() < kMinLength) continue;
        auto same = std::find(kept.begin(), kept.end(), value);
        if (same != kept.end()) kept.erase(same);
        if (kept.size() == kKept) kept.erase(kept.begin());
        kept.emplace_back(value);
    }
    if (slot && *slot == kept) return;
    slot = std::make_shared<const std::vector<std::string>>(std::move(kept));
    m_version.fetch_add(1, std::memory_order_release);
} catch (...) {
}

std::vector<std::string> CSentSecrets::Of(const void* engine) try {
    return *Shared(engine);
} catch (...) {
    return {};
}

CSentSecrets::Values CSentSecrets::Shared(const void* engine) {
    std::lock_guard<std::mutex> guard(m_lock);
    return SharedLocked(engine);
}

CSentSecrets::Values CSentSecrets::SharedLocked(const void* engine) {
    // An empty list that owns nothing: handing it out never allocates.
    static const std::vector<std::string> kEmpty;
    static const Values kNone(Values(), &kEmpty);
    auto found = m_values.find(engine);
    return found == m_values.end() || !found->second ? kNone : found->second;
}

const std::vector<std::string>& CSentSecrets::Current(const void* engine) {
    struct Cache {
        const CSentSecrets* record = nullptr;
        const void* engine = nullptr;
        uint64_t version = 0;  // 0: nothing cached (the record's versions start at 1)
        Values values;
    };
    Cache& cache = KxThreadObject<Cache>();
    const uint64_t version = m_version.load(std::memory_order_acquire);
    if (cache.version != version || cache.record != this || cache.engine != engine) {
        std::lock_guard<std::mutex> guard(m_lock);
        cache.values = SharedLocked(engine);
        cache.record = this;
        cache.engine = engine;
        // Read again under the lock: a change made before it is in the list.
        cache.version = m_version.load(std::memory_order_relaxed);
    }
    return *cache.values;
}

void CSentSecrets::Forget(const void* engine) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_values.erase(engine) != 0) m_version.fetch_add(1, std::memory_order_release);
}

CSentSecrets& KxSentSecrets() {
    static CSentSecrets secrets;
    return secrets;
}
