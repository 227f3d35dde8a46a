// What a connection tells its owner when sending goes wrong: a write that
// fails for good loses the connection with one report, which the receive
// side does not repeat when it finds the same loss; a peer that stops taking
// bytes is reported as a stall once, not once per refused send.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrix/NetConnection.h"
#include "platform/ConnectionState.h"
#include "tests/support/ReportingOwner.h"
#include "transport/NetThread.h"
#include "transport/SendQueue.h"

namespace {

// A connection's receive-thread handle over one end of a socket pair, with
// no thread: the test runs the sends and the receive rounds itself, in the
// order it wants them noticed.
class SendReportsFixture : public ::testing::Test {
protected:
    explicit SendReportsFixture(int connectionMode = 0) : mode(connectionMode) {}
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        const int small = 4096;
        ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        net.Setup(kItsConnection, mode);
        net.m_SI.socket = pair[0];
        net.SetStatu(kNetOnline);
        handle = std::make_unique<CNetThreadHandle>(net, pair[0], owner);
    }
    void TearDown() override {
        handle.reset();
        net.Close();  // closes pair[0] if the handle did not
        if (pair[1] >= 0) ::close(pair[1]);
    }
    int Send(const std::string& bytes) { return KxQueueSend(*handle, bytes.data(), bytes.size()); }
    // Sends lines until one is refused; how many went.
    int FillQueue() {
        const std::string line(64 * 1024, 'q');
        for (int i = 0; i < 1000; ++i)
            if (Send(line) != CNetConnection::kSendTaken) return i;
        return 1000;
    }
    std::vector<ReportingOwner::Change> Offline() {
        std::vector<ReportingOwner::Change> offline;
        for (const ReportingOwner::Change& change : owner->Changes())
            if (change.state == kNetOffline) offline.push_back(change);
        return offline;
    }

    const int mode;  // 0 plain, 1 cipher
    int pair[2] = {-1, -1};
    CNetConnection net;
    std::shared_ptr<ReportingOwner> owner = std::make_shared<ReportingOwner>();
    std::unique_ptr<CNetThreadHandle> handle;
};

// Both modes: the refusals differ (see KxQueueSend).
class SendReportsTest : public SendReportsFixture, public ::testing::WithParamInterface<int> {
protected:
    SendReportsTest() : SendReportsFixture(GetParam()) {}
};

class PlainSendReportsTest : public SendReportsFixture {};

INSTANTIATE_TEST_SUITE_P(PlainAndCipher, SendReportsTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "plain" : "cipher"; });

TEST_P(SendReportsTest, AFailedWriteLosesTheConnectionOnceAndTheReceiveSideDoesNotRepeatIt) {
    ASSERT_EQ(Send("alpha|1|\r\n"), CNetConnection::kSendTaken);
    ::close(pair[1]);  // the peer is gone: the next write fails for good
    pair[1] = -1;
    EXPECT_EQ(Send("beta|2|\r\n"), CNetConnection::kSendTaken) << "queued; the failure shows in the status";
    EXPECT_EQ(net.GetStatu(), kNetOffline);
    ASSERT_EQ(Offline().size(), 1u) << "the failed write is reported at once";
    EXPECT_EQ(Offline()[0].connection, kItsConnection);
    EXPECT_EQ(Offline()[0].cause, kCauseReset);

    Send("gamma|3|\r\n");  // a later send on the lost connection
    // The receive side finds the hang-up and ends the thread.
    int code = kNetThreadRunning;
    for (int round = 0; round < 50 && code == kNetThreadRunning; ++round) code = NetThreadStep(*handle, 10);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(Offline().size(), 1u) << "one loss, one report";
    EXPECT_EQ(net.GetSocket(), -1) << "the receive side closed the socket";
}

TEST_P(SendReportsTest, AFullQueueIsOneStallHoweverManySendsItRefuses) {
    const int taken = FillQueue();
    ASSERT_LT(taken, 1000) << "the queue never filled";
    for (int i = 0; i < 20; ++i) EXPECT_NE(Send(std::string(64 * 1024, 'r')), CNetConnection::kSendTaken);
    const auto stalls = owner->Stalls();
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0].first, kItsConnection);
    EXPECT_GT(stalls[0].second, CSendQueue::kMaxUnsent - 64 * 1024);
    EXPECT_LE(stalls[0].second, CSendQueue::kMaxUnsent);
    // Plain mode refuses only the line; cipher mode loses the connection (a
    // sealed record dropped would break the stream), reported once.
    EXPECT_EQ(net.GetStatu(), GetParam() == 0 ? kNetOnline : kNetOffline);
    EXPECT_EQ(Offline().size(), GetParam() == 0 ? 0u : 1u);
}

// In plain mode the connection outlives a stall (in cipher mode a refusal ends it).
TEST_F(PlainSendReportsTest, AStallReportedOnceEndsWhenThePeerTakesTheQueueDown) {
    FillQueue();
    ASSERT_EQ(owner->Stalls().size(), 1u);
    // The peer reads until the queue is at most half full: a new refusal is a new stall.
    std::vector<char> buffer(1 << 16);
    while (handle->sendQueue.Unsent() > CSendQueue::kMaxUnsent / 2) {
        while (::recv(pair[1], buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
        }
        ASSERT_EQ(NetThreadStep(*handle, 10), kNetThreadRunning);
    }
    EXPECT_EQ(owner->Stalls().size(), 1u) << "progress alone is no new stall";
    FillQueue();
    EXPECT_EQ(owner->Stalls().size(), 2u);
}

}  // namespace
