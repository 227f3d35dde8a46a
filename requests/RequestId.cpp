/*
 * Makes group identifiers by drawing a random number not yet used in the given millisecond and
 * printing it after the time. Make reads the clock itself and retries, while TryMake works on the
 * caller's time; both draw through DrawLocked under m_lock and format after releasing it.
 */
#include "requests/RequestId.h"

#include <array>
#include <chrono>
#include <climits>

namespace {
// The 17 time digits as one number, to tell milliseconds apart.
uint64_t MillisecondKey(const KxLocalTime& t) {
    // Appends each field as decimal digits: 2024, month 3, day 5 becomes 20240305. Each scale
    // exceeds its field's largest value, so different times give different keys, and 17 digits fit
    // in 64 bits.
    uint64_t key = static_cast<uint64_t>(t.year);
    for (const auto& [value, scale] : {std::pair{t.month, 100},
                                       {t.day, 100},
                                       {t.hour, 100},
                                       {t.minute, 100},
                                       {t.second, 100},
                                       {t.millisecond, 1000}}) {
        key = key * static_cast<uint64_t>(scale) + static_cast<uint64_t>(value);
    }
    return key;
}

std::array<uint32_t, 8> EntropyWords() {
    std::array<uint32_t, 8> words{};
    try {
        std::random_device device;
        for (uint32_t& word : words) word = device();
    } catch (...) {
        // No entropy source: the clock and this process's addresses still
        // differ between processes and runs.
        const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        words = {static_cast<uint32_t>(now), static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&words)),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&EntropyWords))};
    }
    return words;
}
}  // namespace

CRequestIdSource::CRequestIdSource(uint32_t randomMax, std::seed_seq& seed) : m_random(seed), m_range(0, randomMax) {}

CRequestIdSource& CRequestIdSource::Shared() {
    // Initialised once even when threads race. The lambda's result is constructed in place, which
    // the deleted copy constructor requires.
    static CRequestIdSource source = [] {
        const std::array<uint32_t, 8> words = EntropyWords();
        std::seed_seq seed(words.begin(), words.end());
        return CRequestIdSource(INT_MAX, seed);
    }();
    return source;
}

CString CRequestIdSource::Make() {
    for (;;) {
        KxLocalTime now{};
        uint32_t number = 0;
        bool drawn = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            now = KxGetLocalTime();
            drawn = DrawLocked(now, number);
        }
        if (drawn) {
            CString id;
            Format(now, number, id);
            return id;
        }
        // Sleeps with the lock released, so other threads are not held up.
        KxSleep(1);
    }
}

bool CRequestIdSource::TryMake(const KxLocalTime& now, CString& id) {
    uint32_t number = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!DrawLocked(now, number)) return false;
    }
    Format(now, number, id);
    return true;
}

bool CRequestIdSource::DrawLocked(const KxLocalTime& now, uint32_t& number) {
    const uint64_t millisecond = MillisecondKey(now);
    if (millisecond != m_millisecond) {
        m_millisecond = millisecond;
        m_used.clear();
    }
    // The range 0 to max holds max + 1 numbers: with max 1, the third draw is turned away here.
    // Without this test the loop below would never end.
    if (m_used.size() > static_cast<size_t>(m_range.max())) return false;
    do {
        number = m_range(m_random);
    } while (!m_used.insert(number).second);
    return true;
}

void CRequestIdSource::Format(const KxLocalTime& now, uint32_t number, CString& id) {
    // Zero padding keeps the time at 17 digits: 5 March 2024, 09:07:02.045 with number 7 gives
    // 202403050907020457.
    id.Format("%04d%02d%02d%02d%02d%02d%03d%u", now.year, now.month, now.day, now.hour, now.minute, now.second,
              now.millisecond, number);
}
