#include "logging/LogStamp.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<KxLocalTime (*)()> g_localTime{&KxGetLocalTime};
std::atomic<uint32_t (*)()> g_tickCount{&KxTickCount};

}  // namespace

KxLogClock KxGetLogClock() { return KxLogClock{g_localTime.load(), g_tickCount.load()}; }

void KxSetLogClock(const KxLogClock& clock) {
    g_localTime.store(clock.localTime != nullptr ? clock.localTime : &KxGetLocalTime);
    g_tickCount.store(clock.tickCount != nullptr ? clock.tickCount : &KxTickCount);
}

size_t KxStampLogLine(const char* text, char (&buffer)[kLogLineBufferSize]) {
    KxLogClock clock = KxGetLogClock();
    KxLocalTime t = clock.localTime();
    int n = std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d(%u), %s", t.year, t.month, t.day, t.hour,
                          t.minute, t.second, clock.tickCount(), text != nullptr ? text : "");
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
}
