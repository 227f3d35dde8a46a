/*
 * Converts between 14-digit stamps and calendar fields. A hand-set time is kept as seconds, so
 * that advancing it carries over into minutes, days and months. Now builds its stamp from
 * whichever source is active, and SetManual and StampOf share TmFromStamp as their check of a
 * stamp.
 */
#include "sim/SimClock.h"

#include <cstdio>
#include <ctime>

#include "sim/CalendarCalls.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

int64_t StampFromTm(const std::tm& t) {
    // The cast widens the date before it is multiplied by 1000000; 20240102 times that does not
    // fit 32 bits.
    return (static_cast<int64_t>(t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday) * 1000000 +
           t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec;
}

bool TmFromStamp(int64_t stamp, std::tm& t) {
    if (stamp < 10000101000000LL || stamp > 99991231235959LL) return false;
    t = std::tm{};
    t.tm_year = static_cast<int>(stamp / 10000000000LL) - 1900;
    t.tm_mon = static_cast<int>(stamp / 100000000LL % 100) - 1;
    t.tm_mday = static_cast<int>(stamp / 1000000 % 100);
    t.tm_hour = static_cast<int>(stamp / 10000 % 100);
    t.tm_min = static_cast<int>(stamp / 100 % 100);
    t.tm_sec = static_cast<int>(stamp % 100);
    // A time that is not on the calendar, such as 30 February, cannot survive the trip to seconds
    // and back, so the stamp built from the result differs and is refused.
    std::tm check = t;
    time_t seconds = UtcSeconds(check);
    std::tm back{};
    return UtcFields(seconds, back) && StampFromTm(back) == stamp;
}

}  // namespace

bool SimClock::SetManual(int64_t stamp) {
    std::tm t{};
    if (!TmFromStamp(stamp, t)) return false;
    epochSeconds_ = UtcSeconds(t);
    manual_ = true;
    return true;
}

int64_t SimClock::Now() const {
    std::tm t{};
    if (manual_) {
        time_t seconds = static_cast<time_t>(epochSeconds_);
        UtcFields(seconds, t);
    } else {
        time_t seconds = std::time(nullptr);
        LocalFields(seconds, t);
    }
    return StampFromTm(t);
}

void SimClock::Advance(int64_t seconds) {
    if (manual_ && seconds > 0) epochSeconds_ += seconds;
}

std::string SimClock::Time() const {
    char buffer[16];
    // The zero padding keeps six digits before ten o'clock: 90000 becomes "090000".
    std::snprintf(buffer, sizeof buffer, "%06lld", static_cast<long long>(Now() % 1000000));
    return buffer;
}

bool SimClock::StampOf(const std::string& date, const std::string& time, int64_t& stamp) {
    std::string digits;
    for (char c : time) {
        if (c != ':') digits += c;
    }
    int64_t d = 0;
    int64_t t = 0;
    if (date.size() != 8 || digits.size() != 6 || !SimText::ParseInt(date, d) || !SimText::ParseInt(digits, t) ||
        d < 0 || t < 0) {
        return false;
    }
    std::tm check{};
    if (!TmFromStamp(d * 1000000 + t, check)) return false;
    stamp = d * 1000000 + t;
    return true;
}

}  // namespace kxsim
