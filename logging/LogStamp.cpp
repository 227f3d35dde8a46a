#include "logging/LogStamp.h"

#include <atomic>
#include <charconv>
#include <cstring>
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

// The stamp's fields, written as printf's %d, %02d and %u would write them
// (a record is stamped on every send and receive; printf's format parsing
// costs more than the rest of the record but the cipher).
class CStampWriter {
public:
    explicit CStampWriter(char* at) : m_at(at) {}
    CStampWriter& Number(long long value) {
        m_at = std::to_chars(m_at, m_at + 24, value).ptr;
        return *this;
    }
    CStampWriter& TwoDigits(int value) {
        if (value >= 0 && value < 10) *m_at++ = '0';
        return Number(value);
    }
    CStampWriter& Char(char c) {
        *m_at++ = c;
        return *this;
    }
    char* End() const { return m_at; }

private:
    char* m_at;
};

// Longest stamp: "-2147483648-" and five "-2147483648" fields with their
// separators, "(4294967295), ".
constexpr size_t kMaxStamp = 6 * 12 + 14;
static_assert(kMaxStamp < kLogLineBufferSize);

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
    const char* end = CStampWriter(buffer)
                          .Number(t.year)
                          .Char('-')
                          .TwoDigits(t.month)
                          .Char('-')
                          .TwoDigits(t.day)
                          .Char(' ')
                          .TwoDigits(t.hour)
                          .Char(':')
                          .TwoDigits(t.minute)
                          .Char(':')
                          .TwoDigits(t.second)
                          .Char('(')
                          .Number(clock.tickCount())
                          .Char(')')
                          .Char(',')
                          .Char(' ')
                          .End();
    size_t length = static_cast<size_t>(end - buffer);
    if (text != nullptr) {
        const size_t room = sizeof buffer - 1 - length;
        const void* nul = std::memchr(text, '\0', room);
        const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : room;
        std::memcpy(buffer + length, text, n);
        length += n;
    }
    buffer[length] = '\0';
    return length;
}
