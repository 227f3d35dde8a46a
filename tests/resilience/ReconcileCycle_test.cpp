// What a host can rely on after kKxEventReconciled, against the simulator: one login and one
// event per fault, the book equal to the broker's (waiting orders included), nothing sent
// twice, a drop during the reload that starts it again at once, live orders the server no
// longer reports marked unconfirmed, and the policy taken or refused as the session allows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/engine/SimEngine.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/QuickReconnect.h"
#include "tests/support/SimBooks.h"

namespace {

using Statuses = kxtest::OrderStatuses;

constexpr const char* kAccount = "DEMO001";

KxReconnectPolicy QuickPolicy() { return kxtest::QuickPolicy(kAccount); }

using kxtest::WaitUntil;

std::string Described(const Statuses& book) {
    std::string text;
    for (const auto& [orderNo, status] : book) text += " " + orderNo + "=" + status;
    return text;
}

class ReconcileCycle : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sim = std::make_unique<kxsim::Simulator>(kxtest::SimOptionsFor(GetParam()));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(GetParam() ? 1 : 0), 1);
        recorder.Attach(*engine);
    }

    void TearDown() override {
        engine.reset();
        if (sim) sim->Stop();
    }

    void LogIn() {
        CAction_CreatSession action;
        action.m_userId = "demo";
        action.m_password = "demo";
        ASSERT_EQ(engine->Login(action, "127.0.0.1", sim->Port(kxsim::kSsm), "127.0.0.1", sim->Port(kxsim::kIts), "", 0),
                  1);
    }

    // A buy limit (below the market: it works) or a buy stop (above it: it waits, status 0).
    void Place(bool stop) {
        const size_t before = Book().size();
        if (stop) {
            CAction_AddStopOrder order;
            order.m_tag0 = "FUTA";
            order.m_account = kAccount;
            order.m_tag11 = "0";
            order.m_tag4 = "1";
            order.m_tag3 = "4600.00";
            order.m_stopDir = "0";
            order.m_actPrice = "4600.00";
            engine->DoBlockAction(order);
        } else {
            CAction_AddOrder order = SimBuy("4400.00", "2");
            engine->DoBlockAction(order);
        }
        ASSERT_TRUE(WaitUntil([&] { return Book().size() == before + 1; }));
    }

    Statuses Book() { return kxtest::EngineOrderStatuses(*engine); }
    Statuses ServerBook() { return kxtest::SimOrderStatuses(*sim, kAccount); }
    size_t Logins() { return sim->CountReceived(kxsim::kSsm, "login|"); }
    size_t Reconciliations() { return recorder.OfKind(kKxEventReconciled).size(); }

    int LiveRows(int (CKestrix::*view)(USER_QX_DATA::order&)) {
        USER_QX_DATA::order out;
        return ((*engine).*view)(out) == 1 ? out.rows.GetSize() : 0;
    }

    std::unique_ptr<kxsim::Simulator> sim;
    kxtest::EventRecorder recorder;  // outlives the engine whose hook it is
    std::unique_ptr<CKestrix> engine;
};

INSTANTIATE_TEST_SUITE_P(Modes, ReconcileCycle, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cipher" : "Plain"; });

// Each round: a server restart, and while the engine is away the broker fills, part-fills or
// cancels a working order, or cancels a waiting stop. The book the host sees at RECONCILED is
// the broker's, whatever status each order ended at.
TEST_P(ReconcileCycle, TwentyRestartsWithTheBrokerActingWhileAway) {
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    enum Act { kFill, kPartFill, kCancel, kCancelStop };
    const Act acts[] = {kFill, kCancelStop, kPartFill, kCancel};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Act act = acts[round % 4];
        ASSERT_NO_FATAL_FAILURE(Place(act == kCancelStop));
        const std::string orderNo = Book().rbegin()->first;  // numbers grow: the newest is last
        const size_t logins = Logins();
        const size_t orderRequests = kxtest::SimOrderRequests(*sim);
        const size_t reconciled = Reconciliations();
        std::atomic<bool> sampled{false};
        Statuses atEvent;
        recorder.SetInside([&](const KxEvent& event) {
            if (event.kind != kKxEventReconciled || sampled.load()) return;
            atEvent = Book();  // what a host reads inside the hook, at the event
            sampled.store(true);
        });
        sim->Restart(150);
        std::string why;
        switch (act) {
            case kFill:
                ASSERT_TRUE(sim->FillOrder(orderNo, 0, "", &why)) << why;
                break;
            case kPartFill:
                ASSERT_TRUE(sim->FillOrder(orderNo, 1, "", &why)) << why;
                break;
            case kCancel:
            case kCancelStop:
                ASSERT_TRUE(sim->CancelOrder(orderNo, &why)) << why;
                break;
        }
        ASSERT_TRUE(WaitUntil([&] { return sampled.load(); })) << "not reconciled";
        recorder.SetInside(nullptr);
        EXPECT_EQ(Described(atEvent), Described(ServerBook()));
        KxSleep(300);  // a second cycle, if one were coming, would have begun its login by now
        EXPECT_EQ(Logins(), logins + 1);
        EXPECT_EQ(Reconciliations(), reconciled + 1);
        EXPECT_EQ(kxtest::SimOrderRequests(*sim), orderRequests);  // nothing sent again
        EXPECT_EQ(recorder.OfKind(kKxEventReconciled).back().event.count, LiveRows(&CKestrix::GetLiveOrder));
    }
    EXPECT_EQ(LiveRows(&CKestrix::GetUnconfirmedOrder), 0);
}

// A drop while the reload waits for its answers starts the reload again at once: the engine
// is back long before its time limit would have ended the first reload.
TEST_P(ReconcileCycle, DropDuringTheReloadStartsItAgainAtOnce) {
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(Place(false));
    constexpr int kLimitMs = 30000;
    engine->SetTimeOut(kLimitMs);
    // Every answer comes late: the reload's queries arrive, and ITS goes again before their answers.
    sim->DelayReplies(kxsim::kIts, 500);
    sim->CloseConnections(kxsim::kIts);
    ASSERT_TRUE(sim->WaitForReceived(kxsim::kIts, "ITS|querytrade|", 10000));
    const uint32_t start = KxTickCount();
    sim->ResetConnections(kxsim::kIts);
    sim->ClearFaults(kxsim::kIts);
    ASSERT_TRUE(recorder.WaitForKind(kKxEventReconciled, kLimitMs));
    EXPECT_LT(KxTickCount() - start, static_cast<uint32_t>(kLimitMs / 2));
    EXPECT_EQ(Reconciliations(), 1u);
    EXPECT_EQ(Book(), ServerBook());
}

// SSM and ITS drop together while the worker is held (here in the hook, as a busy worker would
// be): the second drop is told before the attempt logs in, but its note is taken only after the
// login. It is that attempt's drop all the same: one login, one RECONCILED.
TEST_P(ReconcileCycle, DropsToldTogetherMakeOneCycleThoughTheWorkerIsBusy) {
    KxReconnectPolicy policy = QuickPolicy();
    policy.initialBackoffMs = 100;
    policy.jitterPercent = 0;
    ASSERT_EQ(engine->SetReconnectPolicy(policy), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    const size_t logins = Logins();
    std::atomic<bool> holding{false};
    recorder.SetInside([&](const KxEvent& event) {
        if (event.kind != kKxEventConnection || event.connection != 2 || event.state != 3 || holding.exchange(true))
            return;
        KxSleep(500);  // the back-off ends and the attempt logs in meanwhile
    });
    sim->CloseConnections(kxsim::kIts);
    ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
    sim->CloseConnections(kxsim::kSsm);  // told at once; its note waits for the worker
    ASSERT_TRUE(recorder.WaitForKind(kKxEventReconciled));
    recorder.SetInside(nullptr);
    KxSleep(300);  // a second cycle, if one were coming, would have begun its login by now
    EXPECT_EQ(Logins(), logins + 1);
    EXPECT_EQ(Reconciliations(), 1u);
}

// A reload the fresh session can answer ends in one login per drop: the account query goes to
// ITS whether or not a curr server is in use and online, and a reload the server refused once
// is sent again on the same session after the back-off, with no second login (which would
// close the connections the first one had just opened).
TEST_P(ReconcileCycle, ReloadFinishesOnTheSessionOfItsLogin) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int attempt;  // the attempt reconciled
    };
    const Case cases[] = {
        {"curr in use and never connected", [this] { engine->m_useCurr = 1; }, 1},
        {"history query refused once", [this] { sim->FailNext(kxsim::kIts, 999, "try again later", "history"); }, 2},
    };
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(Place(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logins = Logins();
        const size_t reconciled = Reconciliations();
        c.arrange();
        sim->CloseConnections(kxsim::kIts);
        ASSERT_TRUE(WaitUntil([&] { return Reconciliations() > reconciled; }, 10000)) << "not reconciled";
        KxSleep(300);  // a login after the reconcile, if one were coming, would have begun by now
        EXPECT_EQ(Logins(), logins + 1);
        EXPECT_EQ(Reconciliations(), reconciled + 1);
        EXPECT_EQ(recorder.OfKind(kKxEventReconciled).back().event.attempt, c.attempt);
        EXPECT_EQ(Book(), ServerBook());
        engine->m_useCurr = 0;
    }
}

// The server forgot the order (a fresh simulator on the same ports): it is neither working nor
// finished there, so it is kept, marked unconfirmed and counted; an image of it confirms it.
TEST_P(ReconcileCycle, OrderTheServerNoLongerReportsIsUnconfirmedUntilAnImageArrives) {
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(Place(false));
    const std::string orderNo = Book().begin()->first;
    std::string error;
    ASSERT_TRUE(kxtest::RestartForgetful(sim, kxtest::SimOptionsFor(GetParam()), &error)) << error;
    ASSERT_TRUE(recorder.WaitForKind(kKxEventReconciled));
    const kxtest::SeenEvent seen = recorder.OfKind(kKxEventReconciled).back();
    EXPECT_EQ(seen.event.count, 1);
    EXPECT_EQ(seen.text, "reconciled, 1 live orders, 1 unconfirmed");
    USER_QX_DATA::order unconfirmed;
    ASSERT_EQ(engine->GetUnconfirmedOrder(unconfirmed), 1);
    ASSERT_EQ(unconfirmed.rows.GetSize(), 1);
    EXPECT_EQ(unconfirmed.rows[0].orderNo.ToStdString(), orderNo);
    EXPECT_EQ(unconfirmed.rows[0].status.ToStdString(), "1");  // the record as it was

    sim->SendMessage(kxsim::kIts, "image|ORD_1|6|" + orderNo + "|0|FUTA|11|0|4|2|3|4400.00|5|4|34|0|39|0|\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Book()[orderNo] == "4"; })) << Described(Book()) << " conns "
                                                                    << sim->Connections(kxsim::kIts);
    EXPECT_EQ(LiveRows(&CKestrix::GetUnconfirmedOrder), 0);
}

// The server lost its fills with its orders: the reload's fill query is answered "no data", and
// the fills the host reads after RECONCILED are the server's, none, not those from before.
TEST_P(ReconcileCycle, FillsTheServerNoLongerHasAreGoneAfterTheReload) {
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(Place(false));
    std::string why;
    ASSERT_TRUE(sim->FillOrder(Book().begin()->first, 0, "", &why)) << why;
    CAction_QueryTrade query;
    query.m_account = kAccount;
    KxOutcome outcome{};
    ASSERT_EQ(engine->DoBlockActionOutcome(query, outcome), KX_OUTCOME_ANSWERED) << outcome.text;
    USER_QX_DATA::tradeQuery fills;
    ASSERT_EQ(engine->GetTrade(fills), 1);
    ASSERT_EQ(fills.rows.GetSize(), 1);
    const int fillsId = engine->GetTradeID();

    std::string error;
    ASSERT_TRUE(kxtest::RestartForgetful(sim, kxtest::SimOptionsFor(GetParam()), &error)) << error;
    ASSERT_TRUE(recorder.WaitForKind(kKxEventReconciled));
    EXPECT_EQ(engine->GetTrade(fills), 0);
    EXPECT_NE(engine->GetTradeID(), fillsId);  // a host that watches the counter sees the change
}

// A policy set after Login reconnects with that session's login. Once turned off the
// credentials are gone: turning it on again in the same session is refused, with the reason.
TEST_P(ReconcileCycle, PolicySetWhileLoggedInTakesTheSessionOrIsRefused) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    sim->CloseConnections(kxsim::kIts);
    ASSERT_TRUE(recorder.WaitForKind(kKxEventReconciled));
    EXPECT_TRUE(recorder.OfKind(kKxEventReconnectStopped).empty());

    ASSERT_EQ(engine->SetReconnectPolicy(KxReconnectPolicy{}), 1);
    EXPECT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 0);
    EXPECT_NE(std::string(CKestrix::GetRefusalReason()).find("log in again"), std::string::npos)
        << CKestrix::GetRefusalReason();
    ASSERT_NO_FATAL_FAILURE(LogIn());
    EXPECT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
}

// Turning reconnecting off from inside the hook while the reconnect's login waits for the
// worker returns at once: the hook never waits for the reconnecting thread.
TEST_P(ReconcileCycle, PolicyOffInsideTheHookDuringTheLoginDoesNotHoldTheWorker) {
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    std::atomic<bool> dropped{false};
    std::atomic<int> result{-1};
    std::atomic<uint32_t> tookMs{0};
    recorder.SetInside([&](const KxEvent& event) {
        if (event.kind == kKxEventConnection && event.connection == 2 && event.state == 3) dropped.store(true);
        // SSM is up again: the login now waits for its session reply, which this worker applies.
        if (!dropped.load() || event.kind != kKxEventConnection || event.connection != 1 || event.state != 2 ||
            result.load() != -1)
            return;
        const uint32_t start = KxTickCount();
        result.store(engine->SetReconnectPolicy(KxReconnectPolicy{}));
        tookMs.store(KxTickCount() - start);
    });
    sim->CloseConnections(kxsim::kIts);
    ASSERT_TRUE(WaitUntil([&] { return result.load() != -1; }));
    recorder.SetInside(nullptr);
    EXPECT_EQ(result.load(), 1);
    EXPECT_LT(tookMs.load(), 1000u);  // it used to wait out the login's time limit
    // The thread ends by itself and a host thread can set a policy again.
    KxSleep(200);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    EXPECT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
}

// Destroying the engine from inside its hook while the reconnect's login waits for the worker
// returns at once: the login's wait ends when the engine goes, not after a quiet slice (3.5 s).
TEST_P(ReconcileCycle, EngineDestroyedInsideTheHookDuringTheLoginDoesNotHoldTheWorker) {
    ASSERT_EQ(engine->SetReconnectPolicy(QuickPolicy()), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    engine->SetTimeOut(30000);
    std::atomic<bool> dropped{false};
    std::atomic<bool> destroyed{false};
    std::atomic<uint32_t> tookMs{0};
    recorder.SetInside([&](const KxEvent& event) {
        if (event.kind == kKxEventConnection && event.connection == 2 && event.state == 3) dropped.store(true);
        // SSM is up again: the login now waits for its session reply, which this worker applies.
        if (!dropped.load() || event.kind != kKxEventConnection || event.connection != 1 || event.state != 2 ||
            destroyed.load())
            return;
        const uint32_t start = KxTickCount();
        engine.reset();
        tookMs.store(KxTickCount() - start);
        destroyed.store(true);
    });
    sim->CloseConnections(kxsim::kIts);
    ASSERT_TRUE(WaitUntil([&] { return destroyed.load(); }));
    recorder.SetInside(nullptr);
    EXPECT_LT(tookMs.load(), 2000u);  // it used to wait out the quiet slice
}

}  // namespace
