// Blocking calls against the simulator over loopback: eight host threads of
// fifty blocking orders on one engine (old call: concurrent waiters; outcome
// call: calls take turns), and how far past its limit a call unanswered by
// the server returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "kestrix/Kestrix.h"
#include "sim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The simulator and an engine logged in as "demo"; null when it could not log in.
struct SimSession {
    kxsim::Simulator sim;
    std::unique_ptr<CKestrix> engine;

    bool Open(int limitMs) {
        if (!sim.Start()) return false;
        engine = std::make_unique<CKestrix>();
        if (engine->Start(0) != 1) return false;
        CAction_CreatSession login;
        login.m_userId = "demo";
        login.m_password = "demo";
        if (engine->Login(login, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0) != 1 ||
            login.m_retSessionId.IsEmpty())
            return false;
        engine->SetTimeOut(limitMs);
        return true;
    }
};

CAction_AddOrder RestingBuy() {
    CAction_AddOrder order;
    order.m_tag0 = "FUTA";
    order.m_account = "DEMO001";
    order.m_tag11 = "0";
    order.m_tag4 = "1";
    order.m_tag3 = "4480.00";
    order.m_tag40 = 2;
    return order;
}

// arg 0: DoBlockAction (waiters at once); arg 1: DoBlockActionOutcome (turns).
// Reports the whole batch's time and its slowest call.
void BM_ConcurrentBlockingOrders(benchmark::State& state) {
    const bool outcomeCall = state.range(0) == 1;
    const int ordersEach = static_cast<int>(KxBenchScale(50, 5));
    double slowestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SimSession session;
        if (!session.Open(30000)) {
            state.SkipWithError("check failed: no simulator session");
            return;
        }
        std::atomic<int> unanswered{0};
        std::vector<std::future<double>> threads;
        state.ResumeTiming();
        for (int t = 0; t < kThreads; ++t) {
            threads.push_back(std::async(std::launch::async, [&] {
                double slowest = 0;
                for (int i = 0; i < ordersEach; ++i) {
                    CAction_AddOrder order = RestingBuy();
                    const Clock::time_point start = Clock::now();
                    if (outcomeCall) {
                        KxOutcome outcome;
                        if (session.engine->DoBlockActionOutcome(order, outcome) != KX_OUTCOME_ANSWERED) ++unanswered;
                    } else {
                        session.engine->DoBlockAction(order);
                    }
                    slowest = std::max(slowest, MillisecondsSince(start));
                }
                return slowest;
            }));
        }
        for (auto& thread : threads) slowestMs = std::max(slowestMs, thread.get());
        state.PauseTiming();
        if (unanswered.load() != 0) {
            state.SkipWithError("check failed: an outcome call was not answered");
            return;
        }
        session.engine.reset();
        session.sim.Stop();
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["calls"] = kThreads * ordersEach;
}
BENCHMARK(BM_ConcurrentBlockingOrders)->ArgName("outcome")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ping the server takes silently, with the engine's limit at arg ms while
// the server keeps pushing unrelated items: overshoot_ms is how long past the
// limit the call returned (the worst of the iterations).
void BM_TimeLimitOvershoot(benchmark::State& state) {
    const int limitMs = static_cast<int>(state.range(0));
    SimSession session;
    if (!session.Open(limitMs)) {
        state.SkipWithError("check failed: no simulator session");
        return;
    }
    std::atomic<bool> done{false};
    std::future<void> chatter = std::async(std::launch::async, [&] {
        while (!done.load()) {
            session.sim.SendUnknownMessage(kxsim::kIts);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    double worst = 0;
    for (auto _ : state) {
        CAction_Ping ping;
        KxOutcome outcome;
        const Clock::time_point start = Clock::now();
        const int kind = session.engine->DoBlockActionOutcome(ping, outcome);
        worst = std::max(worst, MillisecondsSince(start) - limitMs);
        if (kind != KX_OUTCOME_NO_ANSWER) {
            state.SkipWithError("check failed: a silent ping was answered");
            break;
        }
    }
    done = true;
    chatter.get();
    state.counters["overshoot_ms"] = worst;
}
BENCHMARK(BM_TimeLimitOvershoot)->ArgName("limit_ms")->Arg(1)->Arg(200)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
