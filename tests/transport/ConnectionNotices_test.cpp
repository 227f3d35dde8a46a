/*
 * Runs the online and offline changes of one connection attempt through CConnectionNotices and
 * checks both what the owner is told and where the connection's status ends. Steps from a table,
 * racing threads and finally a real receive-thread handle drive the same rules. Offline is told
 * once, online is told once and never after offline, and a stop is told as offline without moving
 * the status. NoticeRecorder turns each change into a short string, so a whole sequence compares
 * as one list.
 */
#include "transport/ConnectionNotices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/NetConnection.h"
#include "platform/Socket.h"
#include "tests/support/ReportingOwner.h"
#include "tests/support/TestSockets.h"
#include "transport/ConnectionOwner.h"
#include "transport/NetThread.h"

namespace {

// Every change an owner was told, as "state/cause".
class NoticeRecorder final : public ReportingOwner {
public:
    // Builds the list anew on each call from the changes recorded so far, and checks on the way
    // that each one names the expected connection.
    std::vector<std::string> Told() {
        std::vector<std::string> told;
        for (const Change& change : Changes()) {
            EXPECT_EQ(change.connection, kItsConnection);
            told.push_back(std::to_string(change.state) + "/" + std::to_string(change.cause));
        }
        return told;
    }
};

// What may report a change of one attempt, as the transport does.
struct Step {
    const char* name;
    std::function<bool(CConnectionNotices&)> run;
};
const Step kThreadStarted{"thread started", [](CConnectionNotices& n) { return n.Online(); }};
// In the expected strings the number after the slash is the cause: this one reads 1, a reset reads
// 2, a stop 4 and a failed connect 5. Online carries 0.
const Step kPeerClosed{"peer closed", [](CConnectionNotices& n) { return n.Offline(kCauseClosedByServer); }};
const Step kSendFailed{"send failed", [](CConnectionNotices& n) { return n.Offline(kCauseReset); }};
const Step kCipherFailed{"cipher failed", [](CConnectionNotices& n) { return n.Offline(kCauseCipherFailure); }};
const Step kConnectFailed{"connect failed", [](CConnectionNotices& n) { return n.Offline(kCauseConnectFailed); }};
// The one offline step that leaves the status as it was, so a connection stopped while online is
// told "3/4" and still shows 2.
const Step kStopped{"stopped here", [](CConnectionNotices& n) { return n.Offline(kCauseStopped); }};

TEST(ConnectionNoticesTest, EachChangeIsToldOnceAndInOrder) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> told;
        int statu;  // the connection's status after the steps (it was 1, connecting)
    };
    // Take the failed send that the receive thread finds too: Online tells "2/0", the reset tells
    // "3/2", and the cipher failure and the peer's close then answer false, because offline was
    // already told. The first cause wins and the status ends at 3.
    const Case cases[] = {
        {"online, then lost", {kThreadStarted, kPeerClosed}, {"2/0", "3/1"}, 3},
        {"online, then stopped: the status stays", {kThreadStarted, kStopped}, {"2/0", "3/4"}, 2},
        {"the hello's send failed before the thread started", {kSendFailed, kThreadStarted}, {"3/2"}, 3},
        {"the cipher session failed to start, then the thread ended", {kConnectFailed, kStopped}, {"3/5"}, 3},
        {"a failed send and the receive thread both find the loss",
         {kThreadStarted, kSendFailed, kCipherFailed, kPeerClosed},
         {"2/0", "3/2"},
         3},
        {"stopped, then a late failure", {kThreadStarted, kStopped, kSendFailed}, {"2/0", "3/4"}, 2},
        {"online twice", {kThreadStarted, kThreadStarted}, {"2/0"}, 2},
        {"stopped before it was ever online", {kStopped, kThreadStarted}, {"3/4"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNetConnection net;
        net.Setup(kItsConnection, 0);
        net.SetStatu(kNetConnecting);
        NoticeRecorder owner;
        // Declared after net and owner, so it is destroyed before the two objects it was given.
        CConnectionNotices notices(net, &owner, kItsConnection);
        size_t toldBefore = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.name);
            const bool told = step.run(notices);
            // A step answers true exactly when it told the owner something.
            EXPECT_EQ(told, owner.Told().size() == toldBefore + 1);
            // Taken again after each step, so that the next comparison covers that step alone.
            toldBefore = owner.Told().size();
        }
        EXPECT_EQ(owner.Told(), c.told);
        EXPECT_EQ(net.GetStatu(), c.statu);
        // IsOffline follows the notice, not the status: after online and stopped it must be true
        // although the status is still 2. Only the "online twice" case ends with "2/0" and no
        // offline.
        EXPECT_TRUE(notices.IsOffline() || c.told.back() == "2/0");
    }
}

// The answer of true stands for the change itself, so it comes even with nobody to tell. Once
// offline, Online is refused and must not lift the status from 3 back to 2.
TEST(ConnectionNoticesTest, WithoutAnOwnerTheStatusStillMoves) {
    CNetConnection net;
    net.SetStatu(kNetConnecting);
    CConnectionNotices notices(net, nullptr, kItsConnection);
    EXPECT_TRUE(notices.Online());
    EXPECT_EQ(net.GetStatu(), kNetOnline);
    EXPECT_TRUE(notices.Offline(kCauseReset));
    EXPECT_EQ(net.GetStatu(), kNetOffline);
    EXPECT_FALSE(notices.Online());
    EXPECT_EQ(net.GetStatu(), kNetOffline);
}

// The receive thread going online races with sends failing on host threads:
// whoever comes first, offline is told once, online (if at all) before it,
// and the connection ends offline.
TEST(ConnectionNoticesTest, OnlineAndLossesRacingAreToldOnceInOrder) {
    // One round shows just one interleaving of the three threads, so the race is repeated with
    // fresh objects.
    for (int round = 0; round < 300; ++round) {
        CNetConnection net;
        net.SetStatu(kNetConnecting);
        NoticeRecorder owner;
        CConnectionNotices notices(net, &owner, kItsConnection);
        std::thread receiver([&] { notices.Online(); });
        // Both senders report the same cause, so the expected text does not depend on which of
        // them wins.
        std::thread sender1([&] { notices.Offline(kCauseReset); });
        std::thread sender2([&] { notices.Offline(kCauseReset); });
        // All three are joined before the first ASSERT, which may return from the test: destroying
        // a thread that is still joinable would terminate the program.
        receiver.join();
        sender1.join();
        sender2.join();
        const std::vector<std::string> told = owner.Told();
        // Two outcomes are right: a loss that comes first shuts online out and leaves "3/2" alone,
        // otherwise "2/0" comes before it.
        ASSERT_TRUE(told == std::vector<std::string>{"3/2"} || told == (std::vector<std::string>{"2/0", "3/2"}))
            << "round " << round << ": " << ::testing::PrintToString(told);
        ASSERT_EQ(net.GetStatu(), kNetOffline) << "round " << round;
    }
}

// The same sequences through a receive thread's handle: the thread's start
// (stopped at once, after going online), a send that failed for good, and
// the connection's Close, which ends the handle.
TEST(ConnectionNoticesTest, ReceiveThreadHandleTellsEachChangeOnce) {
    struct Case {
        const char* name;
        std::vector<void (*)(CNetConnection&)> steps;
        std::vector<std::string> told;
        int statu;
    };
    // NetThread is called directly on the test's own thread, so the steps run strictly one after
    // another. With stop already set it returns instead of staying to receive.
    void (*const start)(CNetConnection&) = [](CNetConnection& net) {
        net.m_thread->stop.store(1);
        NetThread(net.m_thread);
    };
    void (*const sendFailed)(CNetConnection&) = [](CNetConnection& net) { KxSendFailed(*net.m_thread, kCauseReset); };
    // Close tells "3/4" only when no loss was told before it, which is why the two cases with a
    // failed send end with "3/2".
    void (*const close)(CNetConnection&) = [](CNetConnection& net) { net.Close(); };
    const Case cases[] = {
        {"started, send failed, closed", {start, sendFailed, close}, {"2/0", "3/2"}, 3},
        {"send failed before the thread started", {sendFailed, start, close}, {"3/2"}, 3},
        {"started, closed", {start, close}, {"2/0", "3/4"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxSocketHandle pair[2] = {kNoSocket, kNoSocket};
        ASSERT_TRUE(ConnectedPair(pair));
        CNetConnection net;
        net.Setup(kItsConnection, 0);
        net.m_SI.socket = pair[0];  // closed by the connection's Close
        net.SetStatu(kNetConnecting);
        // The test keeps its own share of the recorder, so it can still be read after Close has
        // deleted the handle.
        auto owner = std::make_shared<NoticeRecorder>();
        net.m_thread = new CNetThreadHandle(net, pair[0], owner);  // deleted by Close
        for (void (*step)(CNetConnection&) : c.steps) step(net);
        EXPECT_EQ(owner->Told(), c.told);
        EXPECT_EQ(net.GetStatu(), c.statu);
        // The connection was given pair[0] only, so the other end is closed here.
        KxCloseSocket(pair[1]);
    }
}

}  // namespace
