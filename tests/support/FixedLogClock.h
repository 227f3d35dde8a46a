#pragma once

#include <cstdint>

#include "logging/LogStamp.h"

// Puts a fixed local time and tick count behind every log stamp, backup name
// and log date for the life of the object; the system clocks come back after.
class FixedLogClock {
public:
    FixedLogClock(KxLocalTime time, uint32_t tick);
    ~FixedLogClock();
    FixedLogClock(const FixedLogClock&) = delete;
    FixedLogClock& operator=(const FixedLogClock&) = delete;

    static KxLocalTime Time();
    static uint32_t Tick();
};
