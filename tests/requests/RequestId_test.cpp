/*
 * Checks that request ids are a time down to the millisecond followed by a number, and that they
 * do not repeat. Fixed seeds and a fixed time drive CRequestIdSource directly, while the handler
 * is used where the real clock and the source shared between threads matter.
 */
#include "requests/RequestId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "engine/ProtocolHandler.h"

namespace {
// Written with padded parts this is 2024 03 05 09 08 07 006, the 17 digits expected below.
const KxLocalTime kMorning{2024, 3, 5, 9, 8, 7, 6};

TEST(RequestId, IsSeventeenTimeDigitsThenAnUnpaddedNumber) {
    std::seed_seq seed{1u, 2u, 3u};
    CRequestIdSource source(INT_MAX, seed);
    const std::regex shape("20240305090807006(0|[1-9][0-9]*)");
    for (int i = 0; i < 20; ++i) {
        CString id;
        ASSERT_TRUE(source.TryMake(kMorning, id));
        EXPECT_TRUE(std::regex_match(id.ToStdString(), shape)) << id.GetString();
    }
    CProtocolHandler handler;
    EXPECT_TRUE(std::regex_match(handler.MakeRequestId().ToStdString(), std::regex("[0-9]{17}(0|[1-9][0-9]*)")));
}

TEST(RequestId, NeverRepeatsANumberWithinOneMillisecond) {
    std::seed_seq seed{7u};
    // The limit is inclusive: 15 allows 0 to 15. Sixteen calls use them up, and the next must
    // return false instead of repeating one.
    CRequestIdSource source(15, seed);  // sixteen numbers: a repeat would be likely without the guard
    std::set<std::string> ids;
    CString id;
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(source.TryMake(kMorning, id));
        ids.insert(id.ToStdString());
    }
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_FALSE(source.TryMake(kMorning, id)) << "every number of the millisecond is used";

    KxLocalTime next = kMorning;
    ++next.millisecond;
    EXPECT_TRUE(source.TryMake(next, id)) << "the next millisecond starts afresh";
}

TEST(RequestId, HundredThousandFromSeveralThreadsAreAllDistinct) {
    constexpr int kThreads = 4;
    constexpr int kEach = 25000;
    // Sized before the threads start, and each thread fills only its own element, so no lock is
    // needed.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            CProtocolHandler handler;  // one per engine: they share one source
            made[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i) made[t].push_back(handler.MakeRequestId().ToStdString());
        });
    }
    // All threads must have ended before their results are read.
    for (std::thread& thread : threads) thread.join();

    std::vector<std::string> all;
    for (auto& ids : made) all.insert(all.end(), ids.begin(), ids.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    // 17 time digits and at least one digit of the number.
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const std::string& id) { return id.size() >= 18; }));
    // Sorting puts equal ids side by side, where adjacent_find can see them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an identifier repeats";
}
}  // namespace
