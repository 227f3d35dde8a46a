// DoBlockAction and Login wait at least one 3.5 s slice whatever the time
// limit, so an answer that takes 2 s still counts with a limit of 1000 ms or
// 0; the outcome call ends at its limit to the millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "tests/engine/SimEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far above the expected overshoot of a few milliseconds.
constexpr int kSlackMs = 1500;
constexpr int kSliceMs = 3500;

enum Call { kBlockAction, kOutcome, kLogin };

struct LateCase {
    const char* name;
    Call call;
    int limitMs;
    int answerAfterMs;  // the server holds its replies back this long (0: answers at once)
    int expected;       // the call's result
    int earliestMs;     // the call took at least this long
    int latestMs;       // and less than this (before the slack)
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LegacyTimingTest : public SimEngineTest, public ::testing::WithParamInterface<LateCase> {
protected:
    int Run(const LateCase& c) {
        switch (c.call) {
            case kBlockAction:
            case kOutcome: {
                USER_QX_DATA::session session;
                engine->GetSession(session);
                CAction_Verify verify;
                verify.m_sessionId = session.sessionId;
                verify.m_userId = session.userId;
                engine->SetTimeOut(c.limitMs);
                if (c.call == kBlockAction) return engine->DoBlockAction(verify);
                KxOutcome outcome;
                return engine->DoBlockActionOutcome(verify, outcome);
            }
            case kLogin: {
                fresh = std::make_unique<CKestrix>();
                if (fresh->Start(0) != 1) return -1;
                fresh->SetTimeOut(c.limitMs);
                CAction_CreatSession login;
                login.m_userId = "demo";
                login.m_password = "demo";
                const int answered =
                    fresh->Login(login, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0);
                if (answered == 1 && login.m_retSessionId.IsEmpty()) return -2;  // an error, not a session
                return answered;
            }
        }
        return -1;
    }

    std::unique_ptr<CKestrix> fresh;
};

TEST_P(LegacyTimingTest, TakesTheAnswerWithinItsWindow) {
    const LateCase& c = GetParam();
    if (c.answerAfterMs > 0) sim.DelayReplies(kxsim::kSsm, c.answerAfterMs);
    const Clock::time_point start = Clock::now();
    const int result = Run(c);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(result, c.expected);
    EXPECT_GE(took, c.earliestMs);
    EXPECT_LT(took, c.latestMs + kSlackMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyTimingTest,
    ::testing::Values(LateCase{"BlockAction1000msAnswerIn2s", kBlockAction, 1000, 2000, 1, 2000, 2000},
                      LateCase{"BlockAction0msAnswerIn2s", kBlockAction, 0, 2000, 1, 2000, 2000},
                      // Past the slice, the limit itself is the bound.
                      LateCase{"BlockAction3000msAnswerIn5s", kBlockAction, 3000, 5000, 0, kSliceMs, kSliceMs},
                      LateCase{"BlockAction5000msAnswerIn4s", kBlockAction, 5000, 4000, 1, 4000, 4000},
                      LateCase{"Outcome1000msAnswerIn2s", kOutcome, 1000, 2000, KX_OUTCOME_NO_ANSWER, 1000, 1000},
                      LateCase{"Outcome0msAnswerIn2s", kOutcome, 0, 2000, KX_OUTCOME_NO_ANSWER, 0, 0},
                      LateCase{"Login0msAnswering", kLogin, 0, 0, 1, 0, 0},
                      LateCase{"Login0msAnswerIn2s", kLogin, 0, 2000, 1, 2000, 2000},
                      LateCase{"Login1000msAnswerIn2s", kLogin, 1000, 2000, 1, 2000, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
