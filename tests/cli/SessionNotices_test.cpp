// The shell's lines about drops and reconnects: the words for each event, and an
// EngineSession that loses ITS and says so, reconnects and counts the live orders.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "tests/support/SimBooks.h"
#include "tools/cli/EngineSession.h"
#include "tools/cli/SessionNotices.h"

namespace {

KxEvent Event(int kind, int connection, int state, int reason, int count = 0, const char* text = "") {
    KxEvent event{};
    event.kind = kind;
    event.connection = connection;
    event.state = state;
    event.reason = reason;
    event.count = count;
    event.text = text;
    return event;
}

TEST(SessionNotices, EachEventHasItsLine) {
    struct Case {
        KxEvent event;
        const char* line;
        int unconfirmed = 0;  // the live orders the reload could not confirm
    };
    const Case cases[] = {
        {Event(kKxEventConnection, 2, 3, kKxReasonClosedByServer), "connection lost (closed by the server), reconnecting"},
        {Event(kKxEventConnection, 1, 3, kKxReasonReset), "connection lost (reset), reconnecting"},
        {Event(kKxEventConnection, 2, 3, kKxReasonCipherFailure), "connection lost (cipher failure), reconnecting"},
        {Event(kKxEventReconciled, 0, 0, 0, 2), "reconnected: book reconciled, 2 live orders"},
        {Event(kKxEventReconciled, 0, 0, 0, 3), "reconnected: book reconciled, 3 live orders, 1 unconfirmed (see `orders unconfirmed`)", 1},
        {Event(kKxEventReconnectStopped, 0, 0, kKxReasonNoCredentials), "not reconnecting: no login to repeat"},
        {Event(kKxEventReconnectStopped, 0, 0, kKxReasonKickedOut), "not reconnecting: the user logged in elsewhere"},
        // Quiet: the host's own closing, the curr server, coming online, data events.
        {Event(kKxEventConnection, 2, 3, kKxReasonStopped), ""},
        {Event(kKxEventConnection, 3, 3, kKxReasonReset), ""},
        {Event(kKxEventConnection, 2, 2, kKxReasonNone), ""},
        {Event(kKxEventOrders, 0, 0, 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionNotice(c.event, c.unconfirmed), c.line);
}

// An EngineSession against the simulator, its notices kept.
class SessionNoticesLive : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<kxsim::Simulator>();
        ASSERT_TRUE(sim->Start());
        session = std::make_unique<EngineSession>();
        session->SetNotices([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        });
        LoginSettings settings;
        settings.ssm = Endpoint{"127.0.0.1", sim->Port(kxsim::kSsm)};
        settings.its = Endpoint{"127.0.0.1", sim->Port(kxsim::kIts)};
        settings.user = "demo";
        settings.password = "demo";
        settings.account = "DEMO001";
        ASSERT_TRUE(session->Login(settings).ok);
    }

    // The notices once there are count of them (20 s at most).
    std::vector<std::string> Notices(size_t count) {
        EngineSession::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                return lines.size() >= count;
            },
            20000);
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

    // The first "reconnected: ..." notice (20 s at most); "" when none came.
    std::string Reconciled() {
        std::string found;
        EngineSession::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                for (const std::string& line : lines)
                    if (line.starts_with("reconnected: ")) found = line;
                return !found.empty();
            },
            20000);
        return found;
    }

    std::unique_ptr<kxsim::Simulator> sim;  // outlives the session
    std::mutex lock;
    std::vector<std::string> lines;  // lock
    std::unique_ptr<EngineSession> session;
};

TEST_F(SessionNoticesLive, SessionReportsADropAndTheReconciledBook) {
    sim->CloseConnections(kxsim::kIts);
    std::vector<std::string> seen = Notices(2);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "connection lost (closed by the server), reconnecting");
    EXPECT_EQ(seen[1], "reconnected: book reconciled, 0 live orders");
    session.reset();  // logs out and stops: every event is in
    EXPECT_EQ(Notices(2).size(), 2u) << Notices(2).back();  // logging out is not a drop
}

// The server forgot a working order (a fresh simulator on the same ports):
// the shell counts it from the book as the reload left it.
TEST_F(SessionNoticesLive, SessionCountsTheOrdersTheReloadCouldNotConfirm) {
    CAction_AddOrder buy;
    buy.m_tag0 = "FUTA";
    buy.m_account = "DEMO001";
    buy.m_tag11 = "0";
    buy.m_tag4 = "1";
    buy.m_tag3 = "4400.00";
    buy.m_tag40 = 2;
    ASSERT_TRUE(session->Submit(buy).ok);
    std::string error;
    ASSERT_TRUE(kxtest::RestartForgetful(sim, kxsim::SimOptions{}, &error)) << error;
    EXPECT_EQ(Reconciled(), "reconnected: book reconciled, 1 live orders, 1 unconfirmed (see `orders unconfirmed`)");
}

}  // namespace
