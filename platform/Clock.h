#pragma once

#include <cstdint>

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
