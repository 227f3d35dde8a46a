#pragma once

#include <cstdint>
#include <ctime>

// Milliseconds from a monotonic clock as an unsigned 32-bit value that wraps,
// like the tick count the engine's time limits and log stamps use. Compare
// two ticks only by unsigned difference.
uint32_t KxTickCount();

// Sleeps the calling thread.
void KxSleep(int milliseconds);

// Local time broken into fields (month 1..12).
struct KxLocalTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int millisecond;
};
KxLocalTime KxGetLocalTime();

// The wall clock now: seconds since the epoch and the nanoseconds within.
// False when the clock cannot be read.
#if defined(_WIN32)
bool KxWallClock(std::time_t& second, long& nanosecond);  // Clock.cpp
#else
inline bool KxWallClock(std::time_t& second, long& nanosecond) {
    std::timespec now{};
    if (std::timespec_get(&now, TIME_UTC) != TIME_UTC) return false;
    second = now.tv_sec;
    nanosecond = now.tv_nsec;
    return true;
}
#endif

// The local calendar fields of a second; safe on any thread. False on failure.
inline bool KxLocalCalendar(std::time_t second, std::tm& fields) {
#if defined(_WIN32)
    return localtime_s(&fields, &second) == 0;
#else
    return localtime_r(&second, &fields) != nullptr;
#endif
}
