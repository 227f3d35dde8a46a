// The engine's time limit holds for every blocking call, whatever the limit
// and whether the server stays silent or keeps sending unrelated items: to
// the millisecond for the outcome call; DoBlockAction and Login wait at least
// one 3.5 s slice, and no longer than the limit when it is longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "kestrix/Kestrix.h"
#include "tests/engine/SimEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far above the expected few milliseconds past the limit (a loaded machine
// has shown 595 ms past a 200 ms limit), below the 3500 ms slice a call used
// to sit out.
constexpr int kSlackMs = 1500;
// The least a DoBlockAction or a Login waits, whatever the limit.
constexpr int kSliceMs = 3500;

enum Call { kOutcome, kBlockAction, kLogin };
enum Server { kSilent, kChatty };

struct LimitCase {
    const char* name;
    Call call;
    Server server;
    int limitMs;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TimeLimitTest : public SimEngineTest, public ::testing::WithParamInterface<LimitCase> {
protected:
    // Unrelated items every 20 ms on both servers while the call runs.
    void Chatter() {
        while (!done.load()) {
            sim.SendUnknownMessage(kxsim::kIts);
            sim.SendUnknownMessage(kxsim::kSsm);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Runs the call against a server that never answers it; its result.
    int Run(const LimitCase& c) {
        switch (c.call) {
            case kOutcome: {
                CAction_Ping ping;  // taken silently by the server
                KxOutcome outcome;
                return engine->DoBlockActionOutcome(ping, outcome);
            }
            case kBlockAction: {
                CAction_Ping ping;
                return engine->DoBlockAction(ping);
            }
            case kLogin: {
                sim.SetMuted(kxsim::kSsm, true);  // the login request is never answered
                CAction_CreatSession login;
                login.m_userId = "demo";
                login.m_password = "demo";
                return engine->Login(login, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts),
                                     "", 0);
            }
        }
        return -1;
    }

    std::atomic<bool> done{false};
};

TEST_P(TimeLimitTest, ReturnsAtTheLimitOrTheFirstSlice) {
    const LimitCase& c = GetParam();
    engine->SetTimeOut(c.limitMs);
    std::thread chatter;
    if (c.server == kChatty) chatter = std::thread([this] { Chatter(); });
    const Clock::time_point start = Clock::now();
    const int result = Run(c);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    done = true;
    if (chatter.joinable()) chatter.join();

    const int expected[] = {KX_OUTCOME_NO_ANSWER, 0, 0};
    EXPECT_EQ(result, expected[c.call]);
    const int endMs = c.call == kOutcome ? c.limitMs : std::max(c.limitMs, kSliceMs);
    EXPECT_GE(took, endMs);
    EXPECT_LT(took, endMs + kSlackMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeLimitTest,
                         ::testing::Values(LimitCase{"Outcome1msSilent", kOutcome, kSilent, 1},
                                           LimitCase{"Outcome200msSilent", kOutcome, kSilent, 200},
                                           LimitCase{"Outcome3500msSilent", kOutcome, kSilent, 3500},
                                           LimitCase{"Outcome8000msSilent", kOutcome, kSilent, 8000},
                                           LimitCase{"Outcome1msChatty", kOutcome, kChatty, 1},
                                           LimitCase{"Outcome200msChatty", kOutcome, kChatty, 200},
                                           LimitCase{"Outcome3500msChatty", kOutcome, kChatty, 3500},
                                           LimitCase{"Outcome8000msChatty", kOutcome, kChatty, 8000},
                                           LimitCase{"BlockAction1msChatty", kBlockAction, kChatty, 1},
                                           LimitCase{"BlockAction200msChatty", kBlockAction, kChatty, 200},
                                           LimitCase{"BlockAction3500msChatty", kBlockAction, kChatty, 3500},
                                           LimitCase{"BlockAction8000msSilent", kBlockAction, kSilent, 8000},
                                           LimitCase{"Login1msChatty", kLogin, kChatty, 1},
                                           LimitCase{"Login200msChatty", kLogin, kChatty, 200},
                                           LimitCase{"Login3500msSilent", kLogin, kSilent, 3500},
                                           LimitCase{"Login8000msChatty", kLogin, kChatty, 8000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
