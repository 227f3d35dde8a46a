// Several host threads making blocking calls on one engine: every waiter
// sees every applied reply, so no call sleeps while its answer sits in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/Kestrix.h"
#include "tests/engine/SimEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;
constexpr int kOrdersEach = 50;
// Far above a loopback round trip, even behind seven other calls' turns;
// a waiter that missed its wake-up sits out a whole slice (3500 ms).
#if defined(_WIN32)
// Under Wine every wait and wake-up goes through Wine's server: the first
// turns of eight threads took 0.6 to 1.3 s there. Still below one slice.
constexpr int kBoundMs = 3000;
#else
constexpr int kBoundMs = 500;
#endif

struct ThreadResult {
    int calls = 0;
    int slowest = 0;    // milliseconds
    int unanswered = 0;  // outcome calls only
};

class ConcurrentBlockingTest : public SimEngineTest {
protected:
    void SetUp() override {
        limitMs = 30000;  // a missed wake-up shows as a slow call, not as a time-out
        SimEngineTest::SetUp();
    }

    template <class PlaceOrder>
    std::vector<ThreadResult> RunThreads(PlaceOrder place) {
        std::vector<std::future<ThreadResult>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.push_back(std::async(std::launch::async, [&] {
                ThreadResult result;
                for (int i = 0; i < kOrdersEach; ++i) {
                    CAction_AddOrder order = SimBuy();
                    const Clock::time_point start = Clock::now();
                    if (!place(order)) ++result.unanswered;
                    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                    result.slowest = std::max(result.slowest, static_cast<int>(took.count()));
                    ++result.calls;
                    if (result.slowest >= kBoundMs) break;  // one is enough to show it
                }
                return result;
            }));
        }
        std::vector<ThreadResult> results;
        for (auto& thread : threads) results.push_back(thread.get());
        return results;
    }
};

TEST_F(ConcurrentBlockingTest, EightThreadsOfFiftyBlockingOrdersEachEndWithTheirReply) {
    const std::vector<ThreadResult> results = RunThreads([&](CAction_AddOrder& order) {
        engine->DoBlockAction(order);  // 0 for every order, by its contract
        return true;
    });
    for (const ThreadResult& result : results) {
        EXPECT_EQ(result.calls, kOrdersEach);
        EXPECT_LT(result.slowest, kBoundMs);
    }
    // Any order image ends a DoBlockAction of an order, so the last few may still be on their way.
    size_t placed = 0;
    for (int i = 0; i < 1000 && (placed = sim.OrdersOf("DEMO001").size()) < kThreads * kOrdersEach; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(placed, static_cast<size_t>(kThreads * kOrdersEach));
}

TEST_F(ConcurrentBlockingTest, EightThreadsOfFiftyOutcomeCallsTakeTurnsAndAreAllAnswered) {
    const std::vector<ThreadResult> results = RunThreads([&](CAction_AddOrder& order) {
        KxOutcome outcome;
        return engine->DoBlockActionOutcome(order, outcome) == KX_OUTCOME_ANSWERED && outcome.orderCount == 1;
    });
    for (const ThreadResult& result : results) {
        EXPECT_EQ(result.unanswered, 0);
        EXPECT_LT(result.slowest, kBoundMs);
    }
    EXPECT_EQ(engine->GetOrderID(), kThreads * kOrdersEach);
}

}  // namespace
