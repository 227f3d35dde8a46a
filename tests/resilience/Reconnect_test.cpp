// Dropped connections against the simulator: what the host is told, how the engine logs in
// again and reloads the book, and that nothing is sent twice or lost. Every test that
// reconnects ends by comparing the engine's book with the simulator's own orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/Reconnector.h"
#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "store/StoreCaps.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/QuickReconnect.h"
#include "tests/support/SimBooks.h"

namespace {

using kxtest::EventRecorder;
using Statuses = kxtest::OrderStatuses;

constexpr int kOnline = 2;
constexpr int kOffline = 3;
constexpr const char* kAccount = "DEMO001";

KxReconnectPolicy QuickPolicy() { return kxtest::QuickPolicy(kAccount); }

using kxtest::WaitUntil;

bool IsDrop(const KxEvent& event, int connection, int reason) {
    return event.kind == kKxEventConnection && event.connection == connection && event.state == kOffline &&
           event.reason == reason;
}

class Resilience : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin(KxReconnectPolicy{})); }

    // Starts the simulator and an engine with the recorder and policy, then logs in.
    void Begin(const KxReconnectPolicy& policy) {
        End();
        sim = std::make_unique<kxsim::Simulator>(kxtest::SimOptionsFor(GetParam()));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(GetParam() ? 1 : 0), 1);
        recorder.Attach(*engine);
        ASSERT_EQ(engine->SetReconnectPolicy(policy), 1);
        LogIn();
    }

    void End() {
        engine.reset();
        if (sim) sim->Stop();
        sim.reset();
        recorder.Clear();
    }

    void TearDown() override { End(); }

    void LogIn() {
        CAction_CreatSession action;
        action.m_userId = "demo";
        action.m_password = "demo";
        ASSERT_EQ(engine->Login(action, "127.0.0.1", sim->Port(kxsim::kSsm), "127.0.0.1", sim->Port(kxsim::kIts), "", 0),
                  1);
        ASSERT_FALSE(action.m_retSessionId.IsEmpty());
    }

    // A buy limit of one FUTA at price, waited for until its image is in the book (a blocking
    // order call answers 0 whatever comes back: no outcome is copied into an order).
    void Buy(const char* price) {
        const size_t before = EngineStatuses().size();
        CAction_AddOrder order;
        order.m_tag0 = "FUTA";
        order.m_account = kAccount;
        order.m_tag11 = "0";
        order.m_tag4 = "1";
        order.m_tag3 = price;
        order.m_tag40 = 2;
        engine->DoBlockAction(order);
        ASSERT_TRUE(WaitUntil([&] { return EngineStatuses().size() == before + 1; }));
    }

    Statuses EngineStatuses() { return kxtest::EngineOrderStatuses(*engine); }
    Statuses SimStatuses() { return kxtest::SimOrderStatuses(*sim, kAccount); }

    int EngineFills() {
        USER_QX_DATA::tradeQuery fills;
        engine->GetTrade(fills);
        return fills.rows.GetSize();
    }

    size_t OrderRequests() { return kxtest::SimOrderRequests(*sim); }

    bool Reconciled(size_t times = 1, int timeoutMs = 20000) {
        const bool done = WaitUntil([&] { return recorder.OfKind(kKxEventReconciled).size() >= times; }, timeoutMs);
        if (!done) ADD_FAILURE() << "not reconciled; events seen: " << Described();
        return done;
    }

    std::string Described() {
        std::string text;
        for (const kxtest::SeenEvent& seen : recorder.Events()) {
            const KxEvent& e = seen.event;
            text += "\n  kind " + std::to_string(e.kind) + " conn " + std::to_string(e.connection) + " state " +
                    std::to_string(e.state) + " reason " + std::to_string(e.reason) + " count " +
                    std::to_string(e.count) + " attempt " + std::to_string(e.attempt);
        }
        return text;
    }

    std::unique_ptr<kxsim::Simulator> sim;
    std::unique_ptr<CKestrix> engine;
    EventRecorder recorder;
};

INSTANTIATE_TEST_SUITE_P(Modes, Resilience, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cipher" : "Plain"; });

// ---- the hook, with reconnecting off ----

TEST_P(Resilience, HookSeesConnectionsComeUpAndAppliedReplies) {
    for (int connection : {1, 2}) {
        EXPECT_TRUE(recorder.WaitFor([&](const KxEvent& e) {
            return e.kind == kKxEventConnection && e.connection == connection && e.state == kOnline;
        })) << "connection " << connection;
    }
    // The worker calls the hook after it woke the waiting Login: wait for it.
    EXPECT_TRUE(recorder.WaitForKind(kKxEventSession));
    recorder.Clear();
    ASSERT_NO_FATAL_FAILURE(Buy("4480.00"));
    EXPECT_TRUE(recorder.WaitForKind(kKxEventOrders));
}

TEST_P(Resilience, DropIsReportedWithItsReason) {
    struct Case {
        const char* name;
        void (kxsim::Simulator::*fault)(int);
        int reason;
    };
    const Case cases[] = {
        {"closed", &kxsim::Simulator::CloseConnections, kKxReasonClosedByServer},
        {"reset", &kxsim::Simulator::ResetConnections, kKxReasonReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Begin(KxReconnectPolicy{}));
        ((*sim).*(c.fault))(kxsim::kIts);
        EXPECT_TRUE(recorder.WaitFor([&](const KxEvent& e) { return IsDrop(e, 2, c.reason); }));
        EXPECT_EQ(engine->GetITSStatu(), kOffline);  // the getter shows it by the time the hook does
    }
}

TEST_P(Resilience, BlockingCallInsideTheHookIsRefusedAndAccessorsWork) {
    std::atomic<int> refused{-1};
    std::atomic<int> orderId{-1};
    std::string reason;
    recorder.SetInside([&](const KxEvent& event) {
        if (event.kind != kKxEventOrders || refused.load() != -1) return;
        CAction_QueryPosition query;
        query.m_account = kAccount;
        orderId.store(engine->GetOrderID());
        const int result = engine->DoBlockAction(query) == 0 ? 1 : 0;
        reason = CKestrix::GetRefusalReason();  // before the store the test thread waits on
        refused.store(result);
    });
    ASSERT_NO_FATAL_FAILURE(Buy("4480.00"));
    ASSERT_TRUE(WaitUntil([&] { return refused.load() != -1; }));
    EXPECT_EQ(refused.load(), 1);
    EXPECT_NE(reason.find("DoBlockAction"), std::string::npos) << reason;
    EXPECT_GT(orderId.load(), 0);
    recorder.SetInside(nullptr);
}

TEST_P(Resilience, ReconnectOffStaysOfflineAsBefore) {
    sim->CloseConnections(kxsim::kIts);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetITSStatu() == kOffline; }));
    KxSleep(800);  // several back-offs of any policy would have passed
    EXPECT_EQ(sim->Connections(kxsim::kIts), 0u);
    EXPECT_TRUE(recorder.OfKind(kKxEventReconnecting).empty());
    CAction_QueryPosition query;
    query.m_account = kAccount;
    EXPECT_EQ(engine->DoAction(query), 0);  // "not connected", as always
}

// ---- reconnecting and reconciling ----

TEST_P(Resilience, ItsDropWhileOrdersWorkAndOneFillsInTheGap) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    ASSERT_NO_FATAL_FAILURE(Buy("4480.00"));
    ASSERT_NO_FATAL_FAILURE(Buy("4470.00"));
    const size_t sent = OrderRequests();
    sim->CloseConnections(kxsim::kIts);
    sim->SetPrice("FUTA", "4480.00");  // the first buy fills while the engine is away
    ASSERT_TRUE(Reconciled());
    EXPECT_EQ(engine->GetITSStatu(), kOnline);
    const Statuses server = SimStatuses();
    EXPECT_EQ(EngineStatuses(), server);
    ASSERT_EQ(server.size(), 2u);
    EXPECT_EQ(recorder.OfKind(kKxEventReconciled).back().event.count, 1);  // one still working
    EXPECT_GE(EngineFills(), 1);
    EXPECT_EQ(OrderRequests(), sent);  // nothing resent
    EXPECT_FALSE(recorder.OfKind(kKxEventReconnecting).empty());
}

// A reload that finds a finished order the book has no room for tells the
// host so (the store-cap event, with the count left out) before it reports
// the reload done: the book is not complete.
TEST_P(Resilience, ReloadAtTheBooksCapReportsTheOrdersLeftOut) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    ASSERT_NO_FATAL_FAILURE(Buy("4480.00"));
    ASSERT_NO_FATAL_FAILURE(Buy("4470.00"));
    sim->SetPrice("FUTA", "4480.00");  // the first buy fills: finished, in the history
    ASSERT_TRUE(WaitUntil([&] {
        const Statuses server = SimStatuses();
        return std::any_of(server.begin(), server.end(), [](const auto& order) {
            return order.second != "1" && order.second != "2";
        });
    }));
    // The fill's image is pushed on the session Start leaves open: once it is
    // in the book none is left in flight to land in the fresh one below and
    // take the only row before the reload does.
    ASSERT_TRUE(WaitUntil([&] { return EngineStatuses() == SimStatuses(); })) << [&] {
        std::string books;
        for (const auto& [orderNo, status] : EngineStatuses()) books += " engine " + orderNo + "=" + status;
        for (const auto& [orderNo, status] : SimStatuses()) books += " server " + orderNo + "=" + status;
        return books;
    }();
    // A fresh book (Start empties it), logged in again, with room for one order only.
    ASSERT_EQ(engine->Start(GetParam() ? 1 : 0), 1);
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    LogIn();
    const int capBefore = KxStoreCaps().orders.exchange(1);
    recorder.Clear();
    sim->CloseConnections(kxsim::kIts);
    const bool reconciled = Reconciled();
    KxStoreCaps().orders.store(capBefore);
    ASSERT_TRUE(reconciled);
    const auto events = recorder.Events();
    auto capEvent = std::find_if(events.begin(), events.end(), [](const kxtest::SeenEvent& seen) {
        return seen.event.kind == kKxEventStoreCapReached && seen.event.count == 1;
    });
    auto reconciledEvent = std::find_if(events.begin(), events.end(), [](const kxtest::SeenEvent& seen) {
        return seen.event.kind == kKxEventReconciled;
    });
    ASSERT_NE(capEvent, events.end()) << Described();
    EXPECT_LT(capEvent - events.begin(), reconciledEvent - events.begin());
    EXPECT_NE(capEvent->text.find("1 finished orders of the history were not stored"), std::string::npos);
    EXPECT_EQ(EngineStatuses().size(), 1u);
}

TEST_P(Resilience, SsmDropLogsInAgain) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    ASSERT_NO_FATAL_FAILURE(Buy("4470.00"));
    sim->CloseConnections(kxsim::kSsm);
    EXPECT_TRUE(recorder.WaitFor([](const KxEvent& e) { return IsDrop(e, 1, kKxReasonClosedByServer); }));
    ASSERT_TRUE(Reconciled());
    EXPECT_EQ(engine->GetSSMStatu(), kOnline);
    EXPECT_EQ(EngineStatuses(), SimStatuses());
}

TEST_P(Resilience, RequestCutOffMidReplyIsNoAnswerThenFoundInTheBook) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    sim->SplitAt(kxsim::kIts, {12}, 5000);  // the order's image stops after 12 bytes
    std::thread reset([&] {
        sim->WaitForReceived(kxsim::kIts, "ORD|", 10000);
        KxSleep(300);
        sim->ResetConnections(kxsim::kIts);
    });
    CAction_AddOrder order;
    order.m_tag0 = "FUTA";
    order.m_account = kAccount;
    order.m_tag11 = "0";
    order.m_tag4 = "1";
    order.m_tag3 = "4470.00";
    order.m_tag40 = 2;
    engine->SetTimeOut(120000);
    const uint32_t start = KxTickCount();
    EXPECT_EQ(engine->DoBlockAction(order), 0);  // no answer
    EXPECT_LT(KxTickCount() - start, 60000u);     // ended by the drop, not by the time limit
    reset.join();
    EXPECT_TRUE(recorder.WaitForKind(kKxEventUnknownUntilReconciled));
    sim->ClearFaults(kxsim::kIts);
    ASSERT_TRUE(Reconciled());
    const Statuses server = SimStatuses();
    ASSERT_EQ(server.size(), 1u);
    EXPECT_EQ(EngineStatuses(), server);
    EXPECT_EQ(OrderRequests(), 1u);
}

TEST_P(Resilience, ServerRestartOnTheSamePorts) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    kxsim::SimOptions options = kxtest::SimOptionsFor(GetParam());
    options.ssmPort = sim->Port(kxsim::kSsm);
    options.itsPort = sim->Port(kxsim::kIts);
    sim.reset();  // killed: its sockets close with it
    ASSERT_TRUE(WaitUntil([&] { return engine->GetITSStatu() == kOffline; }));
    sim = std::make_unique<kxsim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(Reconciled());
    ASSERT_NO_FATAL_FAILURE(Buy("4470.00"));
    EXPECT_EQ(EngineStatuses(), SimStatuses());
}

TEST_P(Resilience, TwentyDropsLeaveNoThreadOrSocketBehind) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    ASSERT_NO_FATAL_FAILURE(Buy("4470.00"));
    const int threads = kxtest::ThreadCount();
    const int fds = kxtest::OpenFdCount();
    for (size_t drop = 1; drop <= 20; ++drop) {
        sim->CloseConnections(drop % 2 == 0 ? kxsim::kSsm : kxsim::kIts);
        ASSERT_TRUE(Reconciled(drop)) << "drop " << drop;
    }
    EXPECT_EQ(EngineStatuses(), SimStatuses());
    EXPECT_TRUE(WaitUntil([&] { return kxtest::ThreadCount() == threads && kxtest::OpenFdCount() == fds; }, 5000))
        << kxtest::ThreadCount() << " threads (" << threads << " before), " << kxtest::OpenFdCount() << " fds ("
        << fds << " before)";
}

TEST_P(Resilience, KickOutStopsReconnecting) {
    ASSERT_NO_FATAL_FAILURE(Begin(QuickPolicy()));
    sim->Kick("demo");
    EXPECT_TRUE(recorder.WaitForKind(kKxEventKickOut));
    ASSERT_TRUE(recorder.WaitForKind(kKxEventReconnectStopped));
    EXPECT_EQ(recorder.OfKind(kKxEventReconnectStopped).back().event.reason, kKxReasonKickedOut);
    KxSleep(600);
    EXPECT_TRUE(recorder.OfKind(kKxEventReconnecting).empty());
    EXPECT_EQ(engine->GetKickOut(), 1);
}

TEST(ReconnectPolicy, BadValuesAreRefused) {
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    const KxReconnectPolicy good = QuickPolicy();
    struct Case {
        const char* name;
        void (*spoil)(KxReconnectPolicy&);
    };
    const Case cases[] = {
        {"no initial wait", [](KxReconnectPolicy& p) { p.initialBackoffMs = 0; }},
        {"max below initial", [](KxReconnectPolicy& p) { p.maxBackoffMs = p.initialBackoffMs - 1; }},
        {"jitter above 100", [](KxReconnectPolicy& p) { p.jitterPercent = 101; }},
        {"negative attempts", [](KxReconnectPolicy& p) { p.maxAttempts = -1; }},
    };
    for (const Case& c : cases) {
        KxReconnectPolicy policy = good;
        c.spoil(policy);
        EXPECT_EQ(engine.SetReconnectPolicy(policy), 0) << c.name;
    }
    EXPECT_EQ(engine.SetReconnectPolicy(good), 1);
    EXPECT_EQ(engine.SetReconnectPolicy(KxReconnectPolicy{}), 1);
}

TEST(ReconnectPolicy, BackoffDoublesUpToItsLimit) {
    KxReconnectPolicy policy = QuickPolicy();
    policy.initialBackoffMs = 100;
    policy.maxBackoffMs = 1000;
    const std::pair<int, int> cases[] = {{1, 100}, {2, 200}, {4, 800}, {5, 1000}, {40, 1000}, {100000, 1000}};
    for (const auto& [attempt, wait] : cases) EXPECT_EQ(CReconnector::BackoffMs(policy, attempt), wait) << attempt;
}

}  // namespace
