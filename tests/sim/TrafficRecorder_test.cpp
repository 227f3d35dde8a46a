/*
 * Feeds lines to a traffic recorder and checks what it keeps and counts for each server, with and
 * without a bound.
 */
#include "sim/TrafficRecorder.h"

#include <gtest/gtest.h>

namespace {

// A bounded recorder keeps the newest lines of each server and counts only what it kept.
TEST(TrafficRecorder, ABoundKeepsTheNewestLinesPerServer) {
    kxsim::TrafficRecorder bounded(3);
    for (const char* line : {"ping|", "ORD|add|1", "ping|", "ORD|add|2", "ORD|add|3"}) bounded.AddReceived(1, line);
    bounded.AddReceived(0, "login|13|demo|");
    // One block of sent text is split at its line ends, so it counts as four lines and the bound
    // of 3 drops "a|1|".
    bounded.AddSent(1, "a|1|\r\nb|2|\r\nc|3|\r\nd|4|\r\n");
    EXPECT_EQ(bounded.Received(1), (std::vector<std::string>{"ping|", "ORD|add|2", "ORD|add|3"}));
    EXPECT_EQ(bounded.Received(0), std::vector<std::string>{"login|13|demo|"});
    EXPECT_EQ(bounded.Sent(1), (std::vector<std::string>{"b|2|", "c|3|", "d|4|"}));
    std::string latest;
    // Counting matches the start of a line and hands back the newest match; an empty prefix
    // matches every kept line.
    EXPECT_EQ(bounded.CountReceived(1, "ORD|add|", &latest), 2u);
    EXPECT_EQ(latest, "ORD|add|3");
    EXPECT_EQ(bounded.CountSent(1, "", nullptr), 3u);
    EXPECT_EQ(bounded.CountReceived(2, "", nullptr), 0u);
    EXPECT_EQ(bounded.CountReceived(7, "", nullptr), 0u);  // no such server

    kxsim::TrafficRecorder all;
    for (int i = 0; i < 100; ++i) all.AddReceived(1, "x");
    EXPECT_EQ(all.CountReceived(1, "x", nullptr), 100u);
}

}  // namespace
