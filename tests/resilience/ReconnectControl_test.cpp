// Starting and ending the reconnecting thread: host threads that set the
// policy, stop or destroy the engine at once, and a stop that meets a
// reconnect whose connect hangs on a server that never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/Reconnector.h"
#include "engine/Reload.h"
#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "platform/ConnectionState.h"
#include "sim/Simulator.h"
#include "tests/support/SilentListener.h"
#include "tests/support/SimBooks.h"

namespace {

KxReconnectPolicy Policy(int enabled) {
    KxReconnectPolicy policy{};
    policy.enabled = enabled;
    policy.initialBackoffMs = 1;
    policy.maxBackoffMs = 1;
    policy.account = "DEMO001";
    return policy;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const uint32_t start = KxTickCount();
    while (!done()) {
        if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return done();
        KxSleep(2);
    }
    return true;
}

uint32_t MillisecondsOf(const std::function<void()>& run) {
    const uint32_t start = KxTickCount();
    run();
    return KxTickCount() - start;
}

// Host threads turning the policy on and off, stopping and shutting the
// reconnector down, all at once: the thread is never started over a running
// one (std::terminate) nor joined twice, and TSan sees no race on it.
TEST(ReconnectControl, PolicyStopAndShutdownFromManyThreads) {
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    ASSERT_TRUE(context);
    const std::vector<std::function<void(int)>> sides = {
        [&](int round) { EXPECT_EQ(engine.SetReconnectPolicy(Policy(round % 2 == 0 ? 1 : 0)), 1); },
        [&](int) { EXPECT_EQ(engine.SetReconnectPolicy(Policy(1)), 1); },
        [&](int round) { EXPECT_EQ(engine.SetReconnectPolicy(Policy(round % 3 == 0 ? 0 : 1)), 1); },
        [&](int) { context->reconnector.Shutdown(); },
        [&](int round) {
            if (round % 8 == 0) {
                EXPECT_EQ(engine.Stop(), 1);
            }
        },
    };
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    for (const auto& side : sides)
        threads.emplace_back([&side] {
            for (int round = 0; round < kRounds; ++round) side(round);
        });
    for (std::thread& thread : threads) thread.join();
    // Still usable: the policy is taken and ends with the engine.
    EXPECT_EQ(engine.SetReconnectPolicy(Policy(1)), 1);
    EXPECT_TRUE(context->reconnector.Enabled());
    EXPECT_EQ(engine.SetReconnectPolicy(Policy(0)), 1);
    EXPECT_FALSE(context->reconnector.Enabled());
}

// A policy set again after Stop asked the thread to quit starts a thread
// that reconnects: the one that was ending is joined, not taken for it.
TEST(ReconnectControl, PolicySetAfterQuitRunsAThread) {
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    ASSERT_TRUE(context);
    SilentListener silent;
    ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
    engine.SetTimeOut(20000);
    ASSERT_EQ(engine.SetReconnectPolicy(Policy(1)), 1);
    context->reconnector.RequestQuit();  // as Stop does first
    ASSERT_EQ(engine.SetReconnectPolicy(Policy(1)), 1);
    CAction_CreatSession login;
    login.m_userId = "demo";
    login.m_password = "demo";
    context->reconnector.Remember(login, CLoginTarget{"127.0.0.1", silent.Port(), "127.0.0.1", silent.Port(), "", 0});
    context->reconnector.Trigger(context->toldDrops.fetch_add(1) + 1);  // a drop, told and taken
    EXPECT_TRUE(WaitUntil([&] { return engine.GetSSMStatu() == kNetConnecting; }, 10000))
        << "no reconnect attempt started";
    EXPECT_EQ(engine.Stop(), 1);
}

// A reconnect whose login meets a server that never answers a connect, with
// a limit far longer than the test. The end comes either while the connect
// waits, or while the login has not reached its connects yet (held in the
// host's busy-cursor hook, so the stop lands before the connect begins).
// Stop (or the destructor) ends it at once either way, and no connection is
// left coming up once it returned.
struct EndCase {
    const char* name;
    bool destroy;        // the destructor instead of Stop
    bool beforeConnect;  // the end lands before the login's first connect
};

std::atomic<bool> g_holdBusy{false};
std::atomic<bool> g_inBusy{false};

void SlowBusyCursor(int busy, void*) {
    if (busy != 1 || !g_holdBusy.exchange(false)) return;
    g_inBusy.store(true);
    KxSleep(300);
}

class StopDuringReconnect : public ::testing::TestWithParam<EndCase> {
protected:
    void TearDown() override {
        CKestrix::SetBusyCursorHook(nullptr, nullptr);
        g_holdBusy.store(false);
        g_inBusy.store(false);
    }
};

TEST_P(StopDuringReconnect, EndsTheLoginPromptly) {
    const EndCase& c = GetParam();
    SilentListener silent;
    ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
    auto engine = std::make_unique<CKestrix>();
    ASSERT_EQ(engine->Start(0), 1);
    constexpr int kLimitMs = 20000;
    engine->SetTimeOut(kLimitMs);
    CEngineContextPtr context = g_engineContexts.Find(engine.get());
    ASSERT_TRUE(context);
    ASSERT_EQ(engine->SetReconnectPolicy(Policy(1)), 1);
    CAction_CreatSession login;
    login.m_userId = "demo";
    login.m_password = "demo";
    context->reconnector.Remember(login, CLoginTarget{"127.0.0.1", silent.Port(), "127.0.0.1", silent.Port(), "", 0});
    if (c.beforeConnect) {
        g_holdBusy.store(true);
        CKestrix::SetBusyCursorHook(SlowBusyCursor, nullptr);
    }
    context->reconnector.Trigger(context->toldDrops.fetch_add(1) + 1);  // a drop, told and taken
    if (c.beforeConnect) {
        ASSERT_TRUE(WaitUntil([&] { return g_inBusy.load(); }, 10000)) << "no reconnect attempt started";
    } else {
        ASSERT_TRUE(WaitUntil([&] { return engine->GetSSMStatu() == kNetConnecting; }, 10000))
            << "no reconnect attempt started";
        KxSleep(30);  // well into the connect's wait
    }
    const uint32_t took = MillisecondsOf([&] {
        if (c.destroy) {
            engine.reset();
        } else {
            EXPECT_EQ(engine->Stop(), 1);
        }
    });
    // The connect looks at the stop every few milliseconds; the bound only
    // tells a prompt end from one that waits out the limit.
    EXPECT_LT(took, 5000u);
    if (engine) {
        EXPECT_FALSE(context->reconnector.Enabled());
        KxSleep(50);
        EXPECT_NE(engine->GetSSMStatu(), kNetConnecting);
        EXPECT_NE(engine->GetSSMStatu(), kNetOnline);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringReconnect,
                         ::testing::Values(EndCase{"StopInConnect", false, false},
                                           EndCase{"StopBeforeConnect", false, true},
                                           EndCase{"DestroyInConnect", true, false},
                                           EndCase{"DestroyBeforeConnect", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The reload after a reconnect and the outcome calls take one turn: while a
// call holds it the reload sends nothing and waits, and it goes on as soon
// as the turn is free. Without the turn the reload's fills reply could be
// taken for a blocking query's answer, or the query's for the reload's.
TEST(ReconcileTurn, WaitsForTheOutcomeCallsTurn) {
    kxsim::Simulator sim(kxtest::SimOptionsFor(false));
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    CAction_CreatSession login;
    login.m_userId = "demo";
    login.m_password = "demo";
    ASSERT_EQ(engine.Login(login, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0), 1);
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    ASSERT_TRUE(context);
    engine.SetTimeOut(10000);

    ASSERT_TRUE(context->outcomeTurn.AcquireUntil(std::chrono::steady_clock::now()));
    std::future<int> reload = std::async(std::launch::async, [&] { return KxReconcile(engine, "DEMO001"); });
    EXPECT_EQ(reload.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the reload ran while an outcome call held the turn";
    context->outcomeTurn.Release();
    ASSERT_EQ(reload.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_GE(reload.get(), 0);

    // A reload that never gets the turn gives up within the engine's limit.
    engine.SetTimeOut(200);
    ASSERT_TRUE(context->outcomeTurn.AcquireUntil(std::chrono::steady_clock::now()));
    EXPECT_EQ(KxReconcile(engine, "DEMO001"), -1);
    context->outcomeTurn.Release();
}

}  // namespace
