// Eight engines trade while their connections drop at random moments; afterwards every
// engine's book equals its simulator's orders and no order reached a simulator twice.
// Short under make test, long under make soak (KESTRIX_SOAK=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/SimBooks.h"
#include "tests/support/SoakSize.h"

namespace {

using Statuses = kxtest::OrderStatuses;

constexpr int kEngines = 8;
constexpr const char* kAccount = "DEMO001";

// Polls done every 5 ms. Past the limit the answer is one last call of done, which covers a
// condition met during the final sleep. The unsigned difference stays right when the tick count
// wraps.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const uint32_t start = KxTickCount();
    while (!done()) {
        if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return done();
        KxSleep(5);
    }
    return true;
}

// One engine with its own simulator and recorder. Members are destroyed in reverse order, so the
// engine goes while both still stand. The atomic makes a Trader immovable, hence the unique_ptr in
// the test's vector.
struct Trader {
    kxsim::Simulator sim;
    kxtest::EventRecorder recorder;  // outlives the engine whose hook it is
    CKestrix engine;
    // Raised by the trading thread only when DoAction answers 1; the test reads it after the join.
    std::atomic<int> sent{0};
    std::string failure;

    size_t Reconciliations() { return recorder.OfKind(kKxEventReconciled).size(); }

    Statuses Book() { return kxtest::EngineOrderStatuses(engine); }
    Statuses ServerBook() { return kxtest::SimOrderStatuses(sim, kAccount); }
    size_t OrderRequests() { return kxtest::SimOrderRequests(sim); }
};

TEST(ReconnectSoak, EnginesTradeThroughRandomDrops) {
    const int seconds = kxtest::SoakSize(3, 60);
    std::vector<std::unique_ptr<Trader>> traders;
    for (int i = 0; i < kEngines; ++i) {
        auto trader = std::make_unique<Trader>();
        ASSERT_TRUE(trader->sim.Start());
        ASSERT_EQ(trader->engine.Start(0), 1);
        trader->recorder.Attach(trader->engine);
        KxReconnectPolicy policy{1, 50, 400, 50, 0, kAccount};
        ASSERT_EQ(trader->engine.SetReconnectPolicy(policy), 1);
        CAction_CreatSession login;
        login.m_userId = "demo";
        login.m_password = "demo";
        ASSERT_EQ(trader->engine.Login(login, "127.0.0.1", trader->sim.Port(kxsim::kSsm), "127.0.0.1",
                                       trader->sim.Port(kxsim::kIts), "", 0),
                  1);
        traders.push_back(std::move(trader));
    }

    std::atomic<bool> trading{true};
    std::vector<std::thread> threads;
    for (auto& trader : traders) {
        // t copies the pointer, so the thread does not lean on the loop variable. No ASSERT may
        // stand between here and the joins: it would return early, and destroying a joinable
        // std::thread ends the process.
        threads.emplace_back([&trading, t = trader.get()] {
            for (int step = 0; trading.load(); ++step) {
                CAction_AddOrder order;
                order.m_tag0 = "FUTA";
                order.m_account = kAccount;
                order.m_tag11 = step % 2 == 0 ? "0" : "1";
                order.m_tag4 = "1";
                order.m_tag3 = step % 2 == 0 ? "4480.00" : "4500.00";
                order.m_tag40 = 2;
                if (t->engine.DoAction(order) == 1) t->sent.fetch_add(1);
                KxSleep(20);
            }
        });
    }
    // The fixed seed and four draws a round (victim, action, price or connection, pause) make
    // round n choose the same in every run; how many rounds fit and how they meet the trading
    // threads still varies.
    std::mt19937 random(7);
    const uint32_t start = KxTickCount();
    while (KxTickCount() - start < static_cast<uint32_t>(seconds) * 1000u) {
        Trader& victim = *traders[random() % kEngines];
        if (random() % 3 == 0) {
            victim.sim.SetPrice("FUTA", random() % 2 == 0 ? "4480.00" : "4500.00");  // fills, maybe while away
        } else {
            victim.sim.CloseConnections(random() % 2 == 0 ? kxsim::kIts : kxsim::kSsm);
        }
        KxSleep(static_cast<int>(random() % 300));
    }
    trading.store(false);
    for (std::thread& thread : threads) thread.join();

    // One last drop each, once nothing trades: its reload shows the final state.
    for (auto& trader : traders) {
        // Used only in the failure message; the wait compares with settled. With 4 before and 5
        // settled it needs a 6th reconciliation, so a reload that ended during the pause does not
        // pass for this drop's.
        const size_t before = trader->Reconciliations();
        KxSleep(500);  // any reload under way ends first
        const size_t settled = trader->Reconciliations();
        trader->sim.CloseConnections(kxsim::kIts);
        ASSERT_TRUE(WaitUntil([&] { return trader->Reconciliations() > settled; }, 30000)) << before;
    }
    for (size_t i = 0; i < traders.size(); ++i) {
        Trader& t = *traders[i];
        SCOPED_TRACE("engine " + std::to_string(i));
        EXPECT_EQ(t.Book(), t.ServerBook());
        // An accepted order may be lost in a drop: with 150 sent, 148 received passes and 151
        // fails.
        EXPECT_LE(t.OrderRequests(), static_cast<size_t>(t.sent.load()));  // never more than were sent
        EXPECT_EQ(t.OrderRequests(), t.ServerBook().size());                // each request one order
    }
}

}  // namespace
