#include "logging/LogStamp.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

// The system's local time, with the calendar fields worked out once per
// second and thread: every record is stamped, and converting the time costs
// more than the rest of the stamp.
KxLocalTime CachedLocalTime() {
    thread_local std::time_t cachedSecond = -1;
    thread_local KxLocalTime cached{};
    std::time_t second;
    long nanosecond;
    if (!KxWallClock(second, nanosecond)) return KxGetLocalTime();
    if (second != cachedSecond) {
        std::tm fields{};
        if (!KxLocalCalendar(second, fields)) return KxGetLocalTime();
        cached = KxLocalTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                             fields.tm_min,         fields.tm_sec,     0};
        cachedSecond = second;
    }
    KxLocalTime time = cached;
    time.millisecond = static_cast<int>(nanosecond / 1000000);
    return time;
}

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
    KxLocalTime t = clock.localTime == &KxGetLocalTime ? CachedLocalTime() : clock.localTime();
    int n = std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d(%u), %s", t.year, t.month, t.day, t.hour,
                          t.minute, t.second, clock.tickCount(), text != nullptr ? text : "");
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
}
