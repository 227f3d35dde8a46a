/*
 * Keeps the fixed time and tick in file-wide globals, because the log clock takes plain function
 * pointers. Instances therefore share them: a second one overwrites the values, and destroying
 * either removes the clock for both.
 */
#include "tests/support/FixedLogClock.h"

#include <mutex>

namespace {
std::mutex g_lock;  // guards g_time and g_tick
KxLocalTime g_time{};
uint32_t g_tick = 0;
}  // namespace

FixedLogClock::FixedLogClock(KxLocalTime time, uint32_t tick) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_time = time;
        g_tick = tick;
    }
    KxSetLogClock(KxLogClock{&FixedLogClock::Time, &FixedLogClock::Tick});
}

FixedLogClock::~FixedLogClock() { KxSetLogClock(KxLogClock{nullptr, nullptr}); }

KxLocalTime FixedLogClock::Time() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_time;
}

uint32_t FixedLogClock::Tick() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_tick;
}
