#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <unordered_set>

#include "kestrix/CString.h"
#include "platform/Clock.h"

// Group identifiers of linked orders: 17 digits of local time (year to
// millisecond), then a random non-negative number in decimal without padding.
// The server links the lines of a group by this identifier, so two groups must
// never share one: the random part comes from a generator seeded from the
// system's entropy source, and within one millisecond a number is never handed
// out twice. One source serves every engine and thread of the process.
class CRequestIdSource {
public:
    // Random parts run from 0 to randomMax.
    CRequestIdSource(uint32_t randomMax, std::seed_seq& seed);
    CRequestIdSource(const CRequestIdSource&) = delete;
    CRequestIdSource& operator=(const CRequestIdSource&) = delete;

    // The process-wide source: random parts 0 to 2147483647.
    static CRequestIdSource& Shared();

    // An identifier for the current local time. Should every number of the
    // current millisecond be used, it waits for the next one. The time is read
    // under the lock, so the millisecond the used numbers belong to never
    // steps back because a thread was held up between reading the clock and
    // taking the lock (which would forget the numbers of the later one).
    CString Make();

    // An identifier for the given time; false when every number of that
    // millisecond has been handed out.
    bool TryMake(const KxLocalTime& now, CString& id);

private:
    // A number not yet handed out in the given millisecond; false when none is left.
    bool DrawLocked(const KxLocalTime& now, uint32_t& number);
    static void Format(const KxLocalTime& now, uint32_t number, CString& id);

    std::mutex m_lock;
    std::mt19937_64 m_random;                         // m_lock
    std::uniform_int_distribution<uint32_t> m_range;  // m_lock
    uint64_t m_millisecond = 0;                       // m_lock: the time m_used belongs to
    std::unordered_set<uint32_t> m_used;              // m_lock: numbers handed out in it
};
