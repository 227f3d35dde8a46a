/*
 * Runs Login on a second thread while the test thread plays the SSM, ITS and curr servers on
 * loopback ports, reading the login line and sending the reply by hand. A result of 1 means that
 * an answer came, be it a session or an error, so the tests tell these apart by the fields Login
 * leaves in the fixture's action. The parameterized suites vary one thing about a server: it
 * refuses, stays silent or has an unusable port. Most tests also check the log or status line and
 * the calls of the busy hook, which are gathered in a global list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"
#include "tests/support/ClosingServer.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/NetEngineFixture.h"
#include "tests/support/SilentListener.h"

namespace {

// Global because the hook is a plain function pointer. The tests read it only after the login's
// future has been collected, so the list is complete by then.
std::vector<int> g_busyCalls;
void RecordBusy(int busy, void*) { g_busyCalls.push_back(busy); }

std::string Addr(int port) { return "127.0.0.1:" + std::to_string(port); }

class LoginTest : public NetEngineTest {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        // These values come back in the expected login line: trader after 13, pw1 after 21, x
        // after 115.
        action.m_userId = "trader";
        action.m_password = "pw1";
        action.m_tag115 = "x";
        g_busyCalls.clear();
        CKestrix::SetBusyCursorHook(&RecordBusy, nullptr);
    }
    void TearDown() override {
        // The hook belongs to the class, not to one engine, so left in place it would go on
        // recording for later tests.
        CKestrix::SetBusyCursorHook(nullptr, nullptr);
        NetEngineTest::TearDown();
    }
    // The copy capture takes currHost as a pointer, so its text must outlive the call; callers
    // pass literals. The action is reached through this and written by the login thread, so read
    // its results only after get(). The future comes from std::async and waits in its destructor,
    // so a failed ASSERT cannot leave a login running on a destroyed fixture.
    std::future<int> LoginAsync(int ssmPort, int itsPort, const char* currHost, int currPort) {
        return std::async(std::launch::async, [=, this] {
            return engine->Login(action, "127.0.0.1", ssmPort, "127.0.0.1", itsPort, currHost, currPort);
        });
    }

    LoopbackServer ssm, its, curr;
    CAction_CreatSession action;
};

TEST_F(LoginTest, ASessionReplyLogsInAndKeepsThePassword) {
    std::future<int> login = LoginAsync(ssm.Port(), its.Port(), "127.0.0.1", curr.Port());
    ASSERT_EQ(FirstLine(ssm), "login|13|trader|21|pw1|157|Internet|115|x\n");
    ssm.Send("session|0|SID1|13|trader|191|G|\r\n");
    EXPECT_EQ(login.get(), 1);
    EXPECT_EQ(action.m_retSessionId, "SID1");
    EXPECT_EQ(action.m_retUserId, "trader");
    EXPECT_EQ(engine->GetAccountPWD(), "pw1");
    EXPECT_EQ(engine->m_netReady, 1);
    // Curr is not waited for: its word is its state when SSM and ITS came
    // online, which a loaded machine may reach before curr's connect ends.
    const std::string head = "ssm(" + Addr(ssm.Port()) + ") net status:OK, its(" + Addr(its.Port()) +
                             ") net status:0K, curr(" + Addr(curr.Port()) + ") net status:";
    // Read once, so both comparisons judge the same line. The match is exact: SSM's word is OK
    // with a letter O, while ITS and curr have 0K with a zero.
    const std::string status = StatusLine();
    EXPECT_TRUE(status == head + "0K" || status == head + "error") << status;
    EXPECT_EQ(g_busyCalls, (std::vector<int>{1, 0}));
}

TEST_F(LoginTest, AnErrorReplyIsAnAnswerWithTheServersCodeAndText) {
    // Seeded so that the last checks can tell a field left untouched from one that was cleared.
    action.m_retSessionId = "before";
    std::future<int> login = LoginAsync(ssm.Port(), its.Port(), "", 0);
    ASSERT_FALSE(FirstLine(ssm).empty());
    ssm.Send("error|39|77|25|bad password|\r\n");
    EXPECT_EQ(login.get(), 1);
    EXPECT_EQ(action.m_errorCode, "77");
    EXPECT_EQ(action.m_errorText, "bad password");
    EXPECT_EQ(action.m_retSessionId, "before");
    EXPECT_EQ(engine->GetAccountPWD(), "");
}

// Port 0 is accepted for curr, and the login succeeds without connecting to it; the same port for
// ITS is refused, as the ItsZero case below shows.
TEST_F(LoginTest, WithoutCurrTheStatusLineShowsItsError) {
    std::future<int> login = LoginAsync(ssm.Port(), its.Port(), "127.0.0.1", 0);
    ASSERT_FALSE(FirstLine(ssm).empty());
    ssm.Send("session|0|SID1|13|trader|\r\n");
    EXPECT_EQ(login.get(), 1);
    EXPECT_EQ(curr.ClientCount(), 0);
    EXPECT_EQ(StatusLine(), "ssm(" + Addr(ssm.Port()) + ") net status:OK, its(" + Addr(its.Port()) +
                                ") net status:0K, curr(127.0.0.1:0) net status:error");
}

TEST_F(LoginTest, AnSsmServerThatClosesAtOnceFailsAfterTheTimeLimit) {
    ClosingServer closing;
    const uint32_t took = MillisecondsOf([&] { EXPECT_EQ(LoginAsync(closing.Port(), its.Port(), "", 0).get(), 0); });
    // The lower bound shows that the login does not end as soon as SSM drops the connection but
    // waits out the engine's own limit, since no SetTimeOut is made here.
    EXPECT_GE(took, 3400u);
    EXPECT_LT(took, 6500u);
    EXPECT_EQ(engine->m_netReady, 0);
    EXPECT_EQ(StatusLine(), "ssm(" + Addr(closing.Port()) + ") net status:error, its(" + Addr(its.Port()) +
                                ") net status:0K, curr(:0) net status:error");
    EXPECT_EQ(g_busyCalls, (std::vector<int>{1, 0}));
}

struct ConnectFailure {
    const char* name;
    int refused;  // 1 SSM, 2 ITS, 3 curr
    const char* logLine;
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const ConnectFailure& c, std::ostream* os) { *os << c.name; }

class LoginConnectTest : public LoginTest, public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(LoginConnectTest, AServerThatRefusesFailsTheLoginWithItsLine) {
    const int refused = UnusedLoopbackPort();
    const int p = GetParam().refused;
    // Only the chosen server gets the dead port: with refused = 2, SSM and curr keep their real
    // ports and ITS is refused. A curr that refuses fails the login too, unlike a curr given port
    // 0.
    EXPECT_EQ(LoginAsync(p == 1 ? refused : ssm.Port(), p == 2 ? refused : its.Port(), "127.0.0.1",
                         p == 3 ? refused : curr.Port())
                  .get(),
              0);
    EXPECT_TRUE(log->Contains(GetParam().logLine));
    // A failed connect leaves no status line and m_netReady at 1, whereas the server that accepts
    // and then closes yields a status line and 0.
    EXPECT_EQ(StatusLine(), "");
    EXPECT_EQ(engine->m_netReady, 1);
    EXPECT_EQ(g_busyCalls, (std::vector<int>{1, 0}));
}

// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, LoginConnectTest,
                         ::testing::Values(ConnectFailure{"Ssm", 1, "ssm net status: error!"},
                                           ConnectFailure{"Its", 2, "its net status: error!"},
                                           ConnectFailure{"Curr", 3, "curr net status: error!"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server whose SYNs go unanswered: the connect waits only as long as the
// limit allows, for SSM or for ITS after SSM took part of it.
struct SilentCase {
    const char* name;
    int limitMs;
    int silent;  // 1 SSM, 2 ITS
    const char* logLine;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class LoginSilentServerTest : public LoginTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(LoginSilentServerTest, LoginReturnsWithinItsLimit) {
    SilentListener silent;
    // If the queue had room the connect would succeed, and the case would no longer test a silent
    // server.
    ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
    const SilentCase& c = GetParam();
    engine->SetTimeOut(c.limitMs);
    const uint32_t took = MillisecondsOf([&] {
        EXPECT_EQ(LoginAsync(c.silent == 1 ? silent.Port() : ssm.Port(), c.silent == 2 ? silent.Port() : its.Port(),
                             "", 0)
                      .get(),
                  0);
    });
    // Far above the few milliseconds past the limit a login takes (the
    // benchmark keeps that figure), far below a connect left to the system.
    EXPECT_LE(took, static_cast<uint32_t>(c.limitMs) + 500u);
    EXPECT_TRUE(log->Contains(c.logLine));
    // Compares two truths: the SSM state must be 2 when ITS is the silent one, as SSM connected
    // first, and must not be 2 when SSM itself is silent.
    EXPECT_EQ(engine->GetSSMStatu() == 2, c.silent == 2);
    EXPECT_EQ(g_busyCalls, (std::vector<int>{1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginSilentServerTest,
                         ::testing::Values(SilentCase{"Ssm1ms", 1, 1, "ssm net status: error!"},
                                           SilentCase{"Ssm200ms", 200, 1, "ssm net status: error!"},
                                           SilentCase{"Ssm500ms", 500, 1, "ssm net status: error!"},
                                           SilentCase{"Its500ms", 500, 2, "its net status: error!"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another host thread ends a connect that waits on a silent server at once,
// however long the limit.
TEST_F(LoginTest, StopOrStopNetEndsAConnectInProgress) {
    const std::pair<const char*, void (*)(CKestrix&)> kWays[] = {
        {"StopNet", [](CKestrix& k) { k.StopNet(); }},
        {"Stop", [](CKestrix& k) { k.Stop(); }},
    };
    for (const auto& [name, stop] : kWays) {
        SCOPED_TRACE(name);
        SilentListener silent;
        ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
        // Each round stops the engine, so the next one has to start it again.
        ASSERT_EQ(engine->Start(0), 1);
        // With a limit of a minute, an end within a second can only come from the stop.
        engine->SetTimeOut(60000);
        std::future<int> login = LoginAsync(silent.Port(), its.Port(), "", 0);
        // Still waiting after 100 ms means the connect is in progress; otherwise the stop would
        // have nothing to end.
        ASSERT_EQ(login.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        const uint32_t took = MillisecondsOf([&] {
            stop(*engine);
            // A failed ASSERT here leaves only the lambda; the test goes on to get(), which then
            // blocks until the login ends.
            ASSERT_EQ(login.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "the connect went on";
        });
        EXPECT_EQ(login.get(), 0);
        EXPECT_LT(took, 1000u);
    }
}

// A port a socket cannot name is refused before anything connects; one
// past 65535 would otherwise wrap round to another port (here the SSM's).
constexpr int kServersPort = -1000000;  // the port of the test's own server

struct PortCase {
    const char* name;
    // With 65536 added, a server on port 50000 is named as 115536, whose low 16 bits are 50000
    // again. A login that got past the check would thus reach this test's own server, where the
    // Received check sees it.
    int ssmShift;  // added to the SSM server's port
    // kServersPort is swapped for the real port inside the test, because the cases are built
    // before the servers have ports.
    int itsPort, currPort;
    const char* server;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class LoginPortTest : public LoginTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(LoginPortTest, APortOutsideTheRangeIsRefusedUnsent) {
    const PortCase& c = GetParam();
    const int itsPort = c.itsPort != kServersPort ? c.itsPort : its.Port();
    const int currPort = c.currPort != kServersPort ? c.currPort : curr.Port();
    EXPECT_EQ(LoginAsync(ssm.Port() + c.ssmShift, itsPort, "127.0.0.1", currPort).get(), 0);
    EXPECT_EQ(ssm.Received(), "") << "a login went out";
    EXPECT_EQ(engine->GetLastRefusal(), KX_REFUSAL_UNSAFE_VALUE);
    EXPECT_TRUE(log->Contains(std::string("Login refused: the ") + c.server + " port is outside 1-65535"));
}

INSTANTIATE_TEST_SUITE_P(Ports, LoginPortTest,
                         ::testing::Values(PortCase{"SsmWrapsRound", 65536, kServersPort, kServersPort, "SSM"},
                                           PortCase{"ItsZero", 0, 0, kServersPort, "ITS"},
                                           PortCase{"ItsNegative", 0, -7, kServersPort, "ITS"},
                                           PortCase{"CurrTooLarge", 0, kServersPort, 70001, "curr"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, AnEmptyUserOrPasswordSendsNothing) {
    for (const auto& [user, password] : {std::pair{"", "pw"}, std::pair{"trader", ""}}) {
        action.m_userId = user;
        action.m_password = password;
        EXPECT_EQ(LoginAsync(ssm.Port(), its.Port(), "", 0).get(), 0) << user << "/" << password;
        EXPECT_EQ(ssm.Received(), "");
    }
}

TEST_F(LoginTest, LogOutOnAnOfflineSsmStillReportsTheLineHandedOver) {
    CAction_TerminateSession logout;
    logout.m_sessionId = "SID1";
    logout.m_userId = "trader";
    // Nothing is connected in this test, so a result of 1 from LogOut is no proof of delivery.
    EXPECT_EQ(engine->LogOut(logout), 1);
}

TEST_F(LoginTest, LogOutSendsOnSsmAndCloseSsmClosesIt) {
    ConnectOnline(*engine, ssm, its);
    CAction_TerminateSession logout;
    logout.m_sessionId = "SID1";
    logout.m_userId = "trader";
    EXPECT_EQ(engine->LogOut(logout), 1);
    // Checked before the close, so the line is known to have arrived; the final check shows that
    // none of it went to ITS.
    EXPECT_EQ(FirstLine(ssm), "logout|0|SID1|13|trader|\n");
    engine->CloseSSMsock();
    EXPECT_TRUE(ssm.WaitForPeerClose());
    EXPECT_EQ(its.Received(), "");
}

}  // namespace

// A session reply longer than the engine reads as one message (its first
// bytes a session reply, the rest too long to be one): the login ends as soon
// as it is given up, with the reason in the log and for the hook, never at
// the end of its limit as if no answer had come.
TEST_F(LoginTest, AnOverlongSessionReplyEndsTheLoginAtOnceWithItsReason) {
    kxtest::EventRecorder events;
    events.Attach(*engine);
    // Locals are destroyed in reverse order: the login's future waits first, then the hook is
    // removed, then the recorder goes. Declaring this before the recorder would leave the hook
    // pointing at a dead object.
    struct Detach {
        CKestrix& engine;
        ~Detach() { engine.SetEventHook(nullptr, nullptr); }  // before the recorder goes
    } detach{*engine};
    // Three times the bound checked below, so running into the limit cannot pass for an early end.
    engine->SetTimeOut(30000);
    std::future<int> login = LoginAsync(ssm.Port(), its.Port(), "", 0);
    ASSERT_FALSE(FirstLine(ssm).empty());
    const auto start = std::chrono::steady_clock::now();
    // 1100 * 1024 is 1126400 bytes of filler, past the 1048576 allowed, while the opening fields
    // alone would read as a valid session.
    ssm.Send("session|0|SID1|13|trader|191|" + std::string(1100 * 1024, 'A') + "|\r\n");
    EXPECT_EQ(login.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // SID1 stood in the first bytes, yet nothing of a reply that was given up is copied.
    EXPECT_TRUE(action.m_retSessionId.IsEmpty());
    EXPECT_TRUE(log->Contains(
        "Login: the SSM server's answer is longer than 1048576 bytes, the most one message may be: not read"));
    // Waited for, so the test does not depend on the event arriving before Login returns.
    EXPECT_TRUE(events.WaitForKind(kKxEventMessageTooLong));
    const std::vector<kxtest::SeenEvent> seen = events.OfKind(kKxEventMessageTooLong);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event.connection, kSsmConnection);
    EXPECT_GT(seen[0].event.count, 1024 * 1024);
}
