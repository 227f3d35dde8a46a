/*
 * Checks what the engine does with an action given to DoAction, DoBlockAction or
 * DoBlockActionOutcome: refuse it, hand it over, or send it and wait for the answer. The first
 * half leaves the engine unstarted and sets the connection states by hand, then reads the result
 * and netStatus. The second half connects to loopback servers and plays the server itself: the
 * blocking call runs on another thread, the test waits for the request line to arrive, and only
 * then sends the reply that ends the wait.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/NetEngineFixture.h"

namespace {

// Global because the busy hook is set through a static call and takes a plain function pointer.
// Each entry is the flag the engine passed: 1 when the indicator is shown, 0 when it is cleared.
std::vector<int> g_busyCalls;
void RecordBusy(int busy, void*) { g_busyCalls.push_back(busy); }

struct RefusalCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    int ssm, its, curr;  // connection status
    int useCurr;
    int expected;   // DoAction's result
    int netStatus;  // afterwards; 2 = untouched
    // DoBlockAction has no curr check: an account query goes out while curr is offline.
    bool blockingChecksCurr = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<CAction> AccountQuery() {
    auto query = std::make_unique<CAction_QueryAccount>();
    query->m_account = "A1";
    return query;
}

std::unique_ptr<CAction> PositionQuery() {
    auto query = std::make_unique<CAction_QueryPosition>();
    query->m_account = "A1";
    return query;
}

std::unique_ptr<CAction> Verify() {
    auto verify = std::make_unique<CAction_Verify>();
    verify->m_sessionId = "S";
    verify->m_userId = "U";
    return verify;
}

std::unique_ptr<CAction> NoLine() { return std::make_unique<CAction>(); }  // type 0: nothing to compose

// The engine is not started: no worker refreshes netStatus behind the test's back.
class DoActionTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_busyCalls.clear();
    }
    void TearDown() override {
        // The hook is set on the class, not on one engine, so one left in place would go on
        // recording in later tests.
        CKestrix::SetBusyCursorHook(nullptr, nullptr);
        EngineTest::TearDown();
    }
    // Sets the three connections by hand and puts netStatus back to 2, so that a 3 seen afterwards
    // comes from the call under test.
    void SetStatus(int ssm, int its, int curr) {
        CKestrixInternals::Ssm(*engine).SetStatu(ssm);
        CKestrixInternals::Its(*engine).SetStatu(its);
        CKestrixInternals::Curr(*engine).SetStatu(curr);
        CKestrixInternals::Data(*engine).netStatus = 2;
    }
};

TEST_P(DoActionTest, RefusesOrHandsOver) {
    const RefusalCase& c = GetParam();
    SetStatus(c.ssm, c.its, c.curr);
    engine->m_useCurr = c.useCurr;
    std::unique_ptr<CAction> action = c.make();
    EXPECT_EQ(engine->DoAction(*action), c.expected);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, c.netStatus);
}

// The blocking calls refuse on the same grounds as DoAction: what DoAction
// leaves unsent for being offline, they report offline (or 0) without
// sending; what it sends, they send too (and, unstarted, are refused as such).
TEST_P(DoActionTest, BlockingCallsRefuseOnTheSameGrounds) {
    const RefusalCase& c = GetParam();
    // A result of 0 alone does not mean offline: EmptyLine also expects 0 but keeps netStatus at
    // 2, because it is refused for its type with every connection online.
    const bool offline = c.expected == 0 && c.netStatus == 3;
    SetStatus(c.ssm, c.its, c.curr);
    engine->m_useCurr = c.useCurr;
    std::unique_ptr<CAction> action = c.make();
    KxOutcome outcome{};
    const int kind = engine->DoBlockActionOutcome(*action, outcome);
    if (offline) {
        EXPECT_EQ(kind, KX_OUTCOME_OFFLINE);
    } else {
        EXPECT_EQ(kind, KX_OUTCOME_REFUSED);
        // A row that DoAction would hand over (expected 1) passes the other checks and is stopped
        // only because the engine is not started.
        EXPECT_EQ(outcome.refusal, c.expected == 1 ? KX_REFUSAL_NOT_STARTED : KX_REFUSAL_UNKNOWN_TYPE);
    }
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, c.netStatus);

    // The call above may have left netStatus at 3, so the states and the action are made afresh
    // before the second call.
    SetStatus(c.ssm, c.its, c.curr);
    action = c.make();
    EXPECT_EQ(engine->DoBlockAction(*action), 0);
    // AccountQueryWaitsForCurr has the flag false, so 2 is expected here, although
    // DoBlockActionOutcome reported the same row as offline and left 3.
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, offline && c.blockingChecksCurr ? 3 : 2);
}

// SSM and ITS must both be online whichever of them the action goes to: a position query is
// refused with SSM at 3, a verify with ITS at 1. Curr counts only for an account query while
// useCurr is 1: with curr at 3 that query gives 0 and netStatus 3, but with useCurr 0 it gives 1
// and leaves 2.
INSTANTIATE_TEST_SUITE_P(Cases, DoActionTest,
                         ::testing::Values(RefusalCase{"EmptyLine", &NoLine, 2, 2, 2, 0, 0, 2},
                                           RefusalCase{"SsmOfflineForAnItsAction", &PositionQuery, 3, 2, 2, 0, 0, 3},
                                           RefusalCase{"ItsOfflineForAnSsmAction", &Verify, 2, 1, 2, 0, 0, 3},
                                           RefusalCase{"AccountQueryWaitsForCurr", &AccountQuery, 2, 2, 3, 1, 0, 3, false},
                                           RefusalCase{"CurrOptionalByDefault", &AccountQuery, 2, 2, 3, 0, 1, 2},
                                           RefusalCase{"AccountQueryWithCurrOnline", &AccountQuery, 2, 2, 2, 1, 1, 2},
                                           RefusalCase{"CurrMattersOnlyForAccountQuery", &PositionQuery, 2, 2, 3, 1, 1,
                                                       2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoActionTest, DoActionNeverShowsTheBusyIndicator) {
    CKestrix::SetBusyCursorHook(&RecordBusy, nullptr);
    SetStatus(2, 2, 2);
    EXPECT_EQ(engine->DoAction(*PositionQuery()), 1);
    EXPECT_TRUE(g_busyCalls.empty());
}

TEST_F(DoActionTest, BlockingRefusalsReturnZeroAndClearTheBusyIndicator) {
    CKestrix::SetBusyCursorHook(&RecordBusy, nullptr);
    SetStatus(2, 2, 2);
    EXPECT_EQ(engine->DoBlockAction(*NoLine()), 0);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, 2);
    SetStatus(3, 2, 2);
    EXPECT_EQ(engine->DoBlockAction(*PositionQuery()), 0);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, 3);
    // Two calls, each with its own 1 and 0: the refusal for the type and the one for being offline
    // both clear the indicator they showed.
    EXPECT_EQ(g_busyCalls, (std::vector<int>{1, 0, 1, 0}));
}

// Online connections but closed events (never started): the wait cannot be
// woken and gives up at once instead of spinning or sitting out the limit.
TEST_F(DoActionTest, BlockingCallOnAnEngineWithClosedEventsGivesUpAtOnce) {
    SetStatus(2, 2, 2);
    // Ten minutes, so a call that sat out its limit could not be taken for one that gave up at
    // once.
    engine->SetTimeOut(600000);
    EXPECT_EQ(engine->DoBlockAction(*PositionQuery()), 0);
}

// ---- against loopback servers ----

class BlockingTest : public NetEngineTest {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        ConnectOnline(*engine, ssm, its);
    }
    // Runs the blocking call on its own thread so that the test can play the server meanwhile.
    // Target and action are held by reference and must outlive the future, whose destructor waits
    // for the call to end.
    std::future<int> BlockAsync(CKestrix& target, CAction& action) {
        return std::async(std::launch::async, [&] { return target.DoBlockAction(action); });
    }

    LoopbackServer ssm, its;
};

struct RouteCase {
    const char* name;
    std::function<std::unique_ptr<CAction>()> make;
    bool toSsm;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

template <class Action>
std::unique_ptr<CAction> Session() {
    auto action = std::make_unique<Action>();
    action->m_userId = "U";
    // Each of these fields is set only if the class has it, so one template serves requests with
    // and without a session id or passwords.
    if constexpr (requires { action->m_sessionId; }) action->m_sessionId = "S";
    if constexpr (requires { action->m_password; }) action->m_password = "p";
    if constexpr (requires { action->m_newPassword; }) action->m_newPassword = "q";
    return action;
}

class RouteTest : public BlockingTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTest, SessionRequestsGoToSsmAndTheRestToIts) {
    std::unique_ptr<CAction> action = GetParam().make();
    ASSERT_EQ(engine->DoAction(*action), 1);
    LoopbackServer& to = GetParam().toSsm ? ssm : its;
    LoopbackServer& other = GetParam().toSsm ? its : ssm;
    EXPECT_FALSE(FirstLine(to).empty());
    // Checked after the right server has its line, so the request has already gone out by now.
    EXPECT_EQ(other.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RouteTest,
                         ::testing::Values(RouteCase{"Verify", &Session<CAction_Verify>, true},
                                           RouteCase{"ItsVerify", &Session<CAction_ITSVerify>, false},
                                           RouteCase{"Logout", &Session<CAction_TerminateSession>, true},
                                           RouteCase{"CheckPwd", &Session<CAction_CheckPwd>, true},
                                           RouteCase{"ChangePwd", &Session<CAction_ChangePwd>, true},
                                           RouteCase{"AccountQuery", &AccountQuery, false},
                                           RouteCase{"ItsVerifySession", &Session<CAction_ITSVerifySession>, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockingTest, LogoutAndPasswordCheckReturnZeroEvenWhenAnswered) {
    const std::pair<std::unique_ptr<CAction>, const char*> cases[] = {{Session<CAction_TerminateSession>(), "logout|"},
                                                                      {Session<CAction_CheckPwd>(), "checkpwd|"}};
    for (const auto& [action, linePrefix] : cases) {
        std::future<int> call = BlockAsync(*engine, *action);
        const uint32_t took = MillisecondsOf([&] {
            ASSERT_TRUE(WaitUntil([&] { return ssm.Received().find(linePrefix) != std::string::npos; }));
            ssm.Send("session|0|S|13|U|\r\n");
            EXPECT_EQ(call.get(), 0) << linePrefix;
        });
        // A 0 does not tell an answered call from one that gave up, so the time taken has to show
        // it.
        EXPECT_LT(took, 3000u) << "the answer ended the wait";
    }
}

TEST_F(BlockingTest, AnExpectedReplyFollowedInTheSameItemByAnOrderImageCompletesTheCall) {
    CAction_Verify verify;
    verify.m_sessionId = "S";
    verify.m_userId = "U";
    std::future<int> call = BlockAsync(*engine, verify);
    ASSERT_EQ(FirstLine(ssm), "verify|0|S|13|U|\n");
    // Both lines go out in one send. The image that follows the session reply must not hide it:
    // the verify still has to count as answered.
    ssm.Send("session|0|S|13|U|\r\nimage|ORD_1|6|B|5|1|0|ES|\r\n");
    EXPECT_EQ(call.get(), 1);
    EXPECT_EQ(verify.m_done, 1);
}

// DoAction holds an account query back while the engine uses curr and curr
// is offline; DoBlockAction sends it to ITS all the same and takes the answer.
TEST_F(BlockingTest, AnAccountQueryGoesOutWhileCurrIsOfflineOnlyFromDoBlockAction) {
    engine->m_useCurr = 1;
    ASSERT_NE(CKestrixInternals::Curr(*engine).GetStatu(), 2);
    std::unique_ptr<CAction> query = AccountQuery();
    EXPECT_EQ(engine->DoAction(*query), 0);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, 3);
    // Nothing has reached ITS so far, so the line read below can only come from DoBlockAction.
    EXPECT_EQ(its.Received(), "");
    std::future<int> call = BlockAsync(*engine, *query);
    const uint32_t took = MillisecondsOf([&] {
        EXPECT_EQ(FirstLine(its).rfind("ITS|queryaccount|", 0), 0u) << its.Received();
        its.Send("error|39|7|25|no account|\r\n");  // ends the wait; a query copies nothing back
        EXPECT_EQ(call.get(), 0);
    });
    EXPECT_LT(took, 3000u) << "the answer ended the wait";
}

TEST_F(BlockingTest, APasswordChangeIsAcceptedWhenTheAccountPasswordAlreadyIsTheNewOne) {
    // The same value that Session puts in m_newPassword, so the change counts as done even though
    // the server answers with an error.
    engine->SetAccountPWD("q");
    std::unique_ptr<CAction> change = Session<CAction_ChangePwd>();
    std::future<int> call = BlockAsync(*engine, *change);
    ASSERT_FALSE(FirstLine(ssm).empty());
    ssm.Send("error|39|9|25|no change|\r\n");  // ends the wait; the password is already in place
    EXPECT_EQ(call.get(), 1);
    EXPECT_EQ(static_cast<CAction_ChangePwd&>(*change).m_done, 1);
}

TEST_F(BlockingTest, TwoEnginesBlockingAtOnceOnTheirOwnServersEachGetTheirAnswer) {
    LoopbackServer otherSsm, otherIts;
    std::unique_ptr<CKestrix> other = MakeEngine();
    ConnectOnline(*other, otherSsm, otherIts);
    CAction_Verify mine, theirs;
    mine.m_sessionId = theirs.m_sessionId = "S";
    mine.m_userId = theirs.m_userId = "U";
    std::future<int> a = BlockAsync(*engine, mine);
    std::future<int> b = BlockAsync(*other, theirs);
    // Both requests must have arrived before either reply goes out, so that the two calls are
    // under way together and one engine's answer could wake the other if they shared state.
    ASSERT_FALSE(FirstLine(ssm).empty());
    ASSERT_FALSE(FirstLine(otherSsm).empty());
    // Sent together: both engines' dispatch counters move from 0 to 1 at the same time.
    otherSsm.Send("session|0|S|13|U|\r\n");
    ssm.Send("session|0|S|13|U|\r\n");
    EXPECT_EQ(a.get(), 1);
    EXPECT_EQ(b.get(), 1);
    EXPECT_EQ(mine.m_done, 1);
    EXPECT_EQ(theirs.m_done, 1);
}

}  // namespace
