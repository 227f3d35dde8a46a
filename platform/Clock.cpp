/*
 * Reads the monotonic clock for ticks and the system clock for calendar time, keeping no state
 * between calls.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

uint32_t KxTickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the tick wraps after about 49.7 days. From 4294967290 to
    // 5 the unsigned difference is still 11.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void KxSleep(int milliseconds) {
    // Zero or less returns at once.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

KxLocalTime KxGetLocalTime() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Negative before 1970: a remainder of -250 becomes 750 below.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm fields{};
    KxLocalCalendar(seconds, fields);
    // tm counts years from 1900 and months from 0.
    return KxLocalTime{fields.tm_year + 1900,
                       fields.tm_mon + 1,
                       fields.tm_mday,
                       fields.tm_hour,
                       fields.tm_min,
                       fields.tm_sec,
                       static_cast<int>(ms < 0 ? ms + 1000 : ms)};
}

#if defined(_WIN32)
// The C runtime the MinGW toolchain links has no timespec_get.
bool KxWallClock(std::time_t& second, long& nanosecond) {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
    second = static_cast<std::time_t>(whole.count());
    nanosecond = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole).count());
    return true;
}
#endif
