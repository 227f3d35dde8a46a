#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Clock.h"

// Size of the buffer a log line is built in: a line holds at most 3071
// characters; anything longer is cut there (the rest of the text is dropped).
inline constexpr size_t kLogLineBufferSize = 3072;

// Where the log writers take the local time and the tick count from. Both
// default to the system clocks; tests put fixed clocks in their place.
struct KxLogClock {
    KxLocalTime (*localTime)();
    uint32_t (*tickCount)();
};
KxLogClock KxGetLogClock();
// Null members (or no call) mean the system clocks.
void KxSetLogClock(const KxLogClock& clock);

// Builds "%d-%02d-%02d %02d:%02d:%02d(%u), %s" from the log clock and text
// into buffer, cut to fit; returns the length of the line.
size_t KxStampLogLine(const char* text, char (&buffer)[kLogLineBufferSize]);
