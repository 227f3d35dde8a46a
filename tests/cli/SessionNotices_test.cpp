// The shell's lines about drops and reconnects: the words for each event, and an
// EngineSession that loses ITS and says so, reconnects and counts the live orders.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/Simulator.h"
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
    };
    const Case cases[] = {
        {Event(kKxEventConnection, 2, 3, kKxReasonClosedByServer), "connection lost (closed by the server), reconnecting"},
        {Event(kKxEventConnection, 1, 3, kKxReasonReset), "connection lost (reset), reconnecting"},
        {Event(kKxEventConnection, 2, 3, kKxReasonCipherFailure), "connection lost (cipher failure), reconnecting"},
        {Event(kKxEventReconciled, 0, 0, 0, 2), "reconnected: book reconciled, 2 live orders"},
        {Event(kKxEventReconciled, 0, 0, 0, 2, "reconciled, 2 live orders, 0 unconfirmed"),
         "reconnected: book reconciled, 2 live orders"},
        {Event(kKxEventReconciled, 0, 0, 0, 3, "reconciled, 3 live orders, 1 unconfirmed"),
         "reconnected: book reconciled, 3 live orders, 1 unconfirmed (see `orders unconfirmed`)"},
        {Event(kKxEventReconnectStopped, 0, 0, kKxReasonNoCredentials), "not reconnecting: no login to repeat"},
        {Event(kKxEventReconnectStopped, 0, 0, kKxReasonKickedOut), "not reconnecting: the user logged in elsewhere"},
        // Quiet: the host's own closing, the curr server, coming online, data events.
        {Event(kKxEventConnection, 2, 3, kKxReasonStopped), ""},
        {Event(kKxEventConnection, 3, 3, kKxReasonReset), ""},
        {Event(kKxEventConnection, 2, 2, kKxReasonNone), ""},
        {Event(kKxEventOrders, 0, 0, 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionNotice(c.event), c.line);
}

TEST(SessionNotices, SessionReportsADropAndTheReconciledBook) {
    kxsim::Simulator sim;
    ASSERT_TRUE(sim.Start());
    std::mutex lock;
    std::vector<std::string> lines;
    {
        EngineSession session;
        session.SetNotices([&](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        });
        LoginSettings settings;
        settings.ssm = Endpoint{"127.0.0.1", sim.Port(kxsim::kSsm)};
        settings.its = Endpoint{"127.0.0.1", sim.Port(kxsim::kIts)};
        settings.user = "demo";
        settings.password = "demo";
        settings.account = "DEMO001";
        ASSERT_TRUE(session.Login(settings).ok);
        sim.CloseConnections(kxsim::kIts);
        const bool reconciled = EngineSession::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                return lines.size() >= 2;
            },
            20000);
        ASSERT_TRUE(reconciled);
    }
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "connection lost (closed by the server), reconnecting");
    EXPECT_EQ(lines[1], "reconnected: book reconciled, 0 live orders");
    EXPECT_EQ(lines.size(), 2u) << lines.back();  // logging out is not a drop
}

}  // namespace
