/*
 * Works out each record's time of day by keeping a range of possible offsets between tick and
 * stamp, which narrows while records agree and starts again when one does not. A run's times are
 * written only once it ends, because a later record may still raise the offset used for earlier
 * ones. The last two functions convert such times from and to text.
 */
#include "tools/replay/RecordTimes.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kDay = 24 * 3600 * kSecond;

// The stamp's seconds since midnight, from "YYYY-MM-DD HH:MM:SS".
int64_t StampSecondsOfDay(const std::string& stamp) {
    // Reads without a bounds check, so it may be called only after the length test below.
    auto two = [&](size_t at) { return (stamp[at] - '0') * 10 + (stamp[at + 1] - '0'); };
    if (stamp.size() < 19) return 0;
    return int64_t{two(11)} * 3600 + two(14) * 60 + two(17);
}

}  // namespace

std::vector<int64_t> RecordTimesOfDay(const std::vector<LogRecord>& records) {
    std::vector<int64_t> times(records.size());
    size_t runStart = 0;
    // The run's offset lies in [low, high]: time = tick + offset.
    int64_t low = 0, high = 0;
    auto close = [&](size_t end) {
        for (size_t i = runStart; i < end; ++i) {
            const int64_t second = StampSecondsOfDay(records[i].stamp) * kSecond;
            times[i] = std::clamp<int64_t>(int64_t{records[i].tick} + low, second, second + kSecond - 1);
        }
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t second = StampSecondsOfDay(records[i].stamp) * kSecond;
        const int64_t recordLow = second - int64_t{records[i].tick};
        const int64_t recordHigh = recordLow + kSecond - 1;
        if (i == runStart) {
            low = recordLow;
            high = recordHigh;
        } else if (recordLow > high || recordHigh < low) {
            // The finished run has to be written before low and runStart change, as close reads
            // both by reference.
            close(i);
            runStart = i;
            low = recordLow;
            high = recordHigh;
        } else {
            // With tick 5000 stamped at second 10 and tick 5600 at second 11, the ranges [5000,
            // 5999] and [5400, 6399] leave [5400, 5999], so the times become 10400 and 11000.
            low = std::max(low, recordLow);
            high = std::min(high, recordHigh);
        }
    }
    close(records.size());
    return times;
}

bool ParseTimeOfDay(const std::string& text, int64_t& milliseconds) {
    unsigned h = 0, m = 0, s = 0, ms = 0;
    int used = 0;
    const bool withMs = text.size() == 12;
    if (text.size() != 8 && !withMs) return false;
    const int fields = withMs ? std::sscanf(text.c_str(), "%2u:%2u:%2u.%3u%n", &h, &m, &s, &ms, &used)
                              : std::sscanf(text.c_str(), "%2u:%2u:%2u%n", &h, &m, &s, &used);
    if (fields != (withMs ? 4 : 3) || used != static_cast<int>(text.size()) || h > 23 || m > 59 || s > 59) return false;
    // sscanf also takes signs and leading blanks: "+1:02:03" passes the checks above and is
    // refused here.
    for (char c : text)
        if (c != ':' && c != '.' && (c < '0' || c > '9')) return false;
    milliseconds = ((int64_t{h} * 60 + m) * 60 + s) * kSecond + ms;
    return milliseconds < kDay;
}

std::string TimeOfDayText(int64_t milliseconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(milliseconds / 3600000),
                  static_cast<int>(milliseconds / 60000 % 60), static_cast<int>(milliseconds / 1000 % 60),
                  static_cast<int>(milliseconds % 1000));
    return text;
}
