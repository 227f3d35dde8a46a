// The log stamp against the printf format it is defined by, for ordinary and
// odd clock values, and the cut of a line too long for the buffer.
#include "logging/LogStamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

KxLocalTime g_time{};
uint32_t g_tick = 0;

KxLocalTime TableTime() { return g_time; }
uint32_t TableTick() { return g_tick; }

// The stamp as the format string gives it.
std::string PrintfStamp(const KxLocalTime& t, uint32_t tick, const char* text) {
    char line[kLogLineBufferSize];
    std::snprintf(line, sizeof line, "%d-%02d-%02d %02d:%02d:%02d(%u), %s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, tick, text != nullptr ? text : "");
    return line;
}

class LogStampTest : public ::testing::Test {
protected:
    void SetUp() override { KxSetLogClock({&TableTime, &TableTick}); }
    void TearDown() override { KxSetLogClock({nullptr, nullptr}); }

    static void Check(const KxLocalTime& t, uint32_t tick, const char* text) {
        g_time = t;
        g_tick = tick;
        char line[kLogLineBufferSize];
        const size_t length = KxStampLogLine(text, line);
        const std::string expected = PrintfStamp(t, tick, text);
        EXPECT_EQ(std::string(line, length), expected) << expected.substr(0, 40);
        EXPECT_EQ(line[length], '\0');
    }
};

}  // namespace

TEST_F(LogStampTest, FieldsMatchTheFormatForOrdinaryAndOddValues) {
    const struct {
        KxLocalTime time;
        uint32_t tick;
    } cases[] = {
        {{2026, 1, 2, 3, 4, 5, 6}, 0},
        {{2026, 12, 31, 23, 59, 59, 999}, 4294967295u},
        {{2026, 10, 10, 10, 10, 10, 0}, 1234567},
        {{1999, 9, 9, 9, 0, 0, 0}, 9},
        // Values a broken clock may give: the format pads only 0..9.
        {{0, 0, 0, 0, 0, 0, 0}, 1},
        {{-1, -5, -10, 100, 123, 60, 0}, 10},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, -9, 0}, 100},
        {{12345, 99, 100, 24, 61, 99, 0}, 99999},
    };
    for (const auto& c : cases) {
        Check(c.time, c.tick, "send: 10|orderadd|");
    }
}

TEST_F(LogStampTest, TextIsCutToTheBufferAndNullTextLeavesTheStamp) {
    const KxLocalTime t{2026, 3, 4, 5, 6, 7, 8};
    for (size_t length : {size_t{0}, size_t{1}, size_t{3000}, kLogLineBufferSize - 28, kLogLineBufferSize - 27,
                          kLogLineBufferSize, size_t{10000}}) {
        const std::string text(length, 'x');
        Check(t, 123456, text.c_str());
    }
    Check(t, 123456, nullptr);
    // The longest stamp leaves the same room for text as the format does.
    const std::string text(kLogLineBufferSize, 'y');
    Check({INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0}, 4294967295u, text.c_str());
}
