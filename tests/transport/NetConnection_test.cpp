/*
 * Drives the engine's connections through connect, send, close and reconnect against loopback
 * servers, and checks status, socket, queue, log and the engine's stop flag after each.
 * Connections of one engine share that flag: Connect clears it and Close sets it, which ends the
 * receive threads of the others too. Status runs from 1, connecting, through 2, online, to 3,
 * offline. Some tests hold a connect open against a listener that never answers, to show that
 * calls on other threads do not wait for it.
 */
#include "kestrix/NetConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/ConnectionFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SilentListener.h"

namespace {

class NetConnectionTest : public ConnectionTest {};

TEST_F(NetConnectionTest, FailedConnectLeavesTheConnectionOffline) {
    struct Case {
        const char* name;
        std::string host;
        int port;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"refused",
         "127.0.0.1",
         UnusedLoopbackPort(),
         {"NetThread: connect == INVALID_SOCKET, m_SI.stau == _OFFLINE_"}},
        {"host not resolved", "", 7000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the comparison below sees that case's lines alone.
        CapturedLog fresh;
        // Set beforehand so that the check below proves Connect cleared it, even though the
        // connect itself fails.
        Context()->stopFlag = 1;
        EXPECT_EQ(Conn(1).Connect(c.host.c_str(), c.port), 1);
        EXPECT_EQ(Conn(1).GetStatu(), 3);
        EXPECT_EQ(StopFlag(), 0) << "Connect clears the engine's stop flag";
        EXPECT_EQ(fresh.Lines(), c.logged);
    }
}

// Close needs no earlier Connect: it still sets the stop flag and leaves the connection offline,
// but logs nothing.
TEST_F(NetConnectionTest, CloseOfANeverConnectedConnection) {
    Conn(3).Close();
    EXPECT_EQ(StopFlag(), 1);
    EXPECT_EQ(Conn(3).GetStatu(), 3);
    EXPECT_EQ(Conn(3).GetSocket(), kNoSocket);
    EXPECT_TRUE(log->Lines().empty());
}

TEST_F(NetConnectionTest, CloseOfOneEndsEveryReceiveThreadOfTheEngine) {
    LoopbackServer servers[3];
    for (int id = 1; id <= 3; ++id) ConnectOnline(id, servers[id - 1]);
    Conn(1).Close();
    EXPECT_EQ(StopFlag(), 1);
    EXPECT_EQ(Conn(1).GetSocket(), kNoSocket);
    // The other threads notice the flag in their own time, so their exits have to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return CountLogged("NetThread() exit") == 3; }));
    for (int id = 2; id <= 3; ++id) {
        // Closing connection 1 stops the threads of 2 and 3 but changes neither their status nor
        // their sockets. They still read as online although nothing receives for them.
        EXPECT_EQ(Conn(id).GetStatu(), 2) << id;
        EXPECT_GE(Conn(id).GetSocket(), 0) << "its socket stays open";
    }
    ASSERT_TRUE(servers[1].Send("alpha|1|\r\n"));
    KxSleep(300);
    EXPECT_TRUE(Items().empty()) << "no thread receives any more";
}

TEST_F(NetConnectionTest, ReconnectEndsOnlyThisConnectionsOldThread) {
    LoopbackServer ssm, its, ssm2;
    ConnectOnline(1, ssm);
    ConnectOnline(2, its);
    ConnectOnline(1, ssm2);
    // Compared without waiting: the replaced thread must have logged its exit by the time the new
    // connection is online. The stop flag stays 0, or connection 2 would have lost its thread as
    // well.
    EXPECT_EQ(CountLogged("NetThread() exit"), 1u);
    EXPECT_EQ(StopFlag(), 0);
    EXPECT_TRUE(ssm.WaitForPeerClose()) << "the replaced socket is closed";
    ASSERT_TRUE(its.Send("alpha|1|\r\n"));
    ASSERT_TRUE(ssm2.Send("beta|2|\r\n"));
    // "alpha|1|\r\n" is 10 bytes and "beta|2|\r\n" is 9, together 19. Two threads queue them in no
    // fixed order, hence the sort.
    std::vector<std::string> items = ItemsWhenBytes(19);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"alpha|1|\r\n", "beta|2|\r\n"}));
}

TEST_F(NetConnectionTest, PlainSendWritesTheWholeLineAndLogsItMasked) {
    LoopbackServer server;
    ConnectOnline(1, server);
    CString line = "login|13|user01|21|pw9|33|x|\r\n";
    EXPECT_EQ(Conn(1).Send(line), 0);
    ASSERT_TRUE(server.WaitForReceived(static_cast<size_t>(line.GetLength())));
    EXPECT_EQ(server.Received(), line.View());
    // The field after 21 is masked, so "pw9" is logged as "***", while the server gets the real
    // text.
    EXPECT_TRUE(log->Contains("login|13|user01|21|***|33|x|\r\n"));
    // Masking must work on a copy: the caller's string stays as it was.
    EXPECT_EQ(line, "login|13|user01|21|pw9|33|x|\r\n");
}

TEST_F(NetConnectionTest, LargeSendAgainstASlowReaderArrivesWhole) {
    LoopbackServer::Options slow;
    // With at most 8192 bytes a read, 3 MiB takes at least 384 reads with a pause of 1 ms, so the
    // sender runs far ahead of the reader and has to carry on after partial writes.
    slow.readChunk = 8192;
    slow.readDelayMs = 1;
    slow.receiveBuffer = 4096;
    LoopbackServer server(slow);
    ConnectOnline(2, server);
    std::string text;
    // Whole lines are added until the size is reached, so the text ends with a complete line.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "order|" + std::to_string(i) + "|IF2701|\r\n";
    CString request(text);
    EXPECT_EQ(Conn(2).Send(request), 0);
    ASSERT_TRUE(server.WaitForReceived(text.size(), 30000));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(server.Received() == text);
    EXPECT_EQ(Conn(2).GetStatu(), 2);
}

TEST_F(NetConnectionTest, SendThatFailsForGoodGoesOfflineAndIsLogged) {
    LoopbackServer server;
    ConnectOnline(2, server);
    // With the receive thread gone, it must be Send that finds the loss and sets the status.
    Context()->stopFlag = 1;  // the receive thread ends; the socket stays open
    ASSERT_TRUE(log->WaitFor("NetThread() exit"));
    server.ResetClient();
    KxSleep(50);
    CString line = "order|1|\r\n";
    // Send answers 0 even when the data could not be sent. The failure shows in the status and the
    // log.
    EXPECT_EQ(Conn(2).Send(line), 0);
    EXPECT_EQ(Conn(2).GetStatu(), 3);
    std::vector<std::string> lines = log->Lines();
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 tests whether the line begins with this text; the error number after
    // it is left open.
    EXPECT_EQ(lines.back().rfind("Send(): send,WSAGetLastError(", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("statu(3) == _OFFLINE_"), std::string::npos) << lines.back();
}

// A connect to a server that never answers holds the connection for its
// whole limit; asking how much is queued, or queueing more, answers at once
// meanwhile (nothing is queued: the old connection is gone, the new one not
// yet there) and leaves the connect's status alone.
TEST_F(NetConnectionTest, QueueFiguresAndSendsDoNotWaitForAConnectUnderWay) {
    SilentListener silent;
    ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
    std::future<int> connect =
        std::async(std::launch::async, [&] { return Conn(2).ConnectWithin("127.0.0.1", silent.Port(), 60000); });
    // Status 1 shows that the connect is under way, so the two calls below really meet it.
    ASSERT_TRUE(WaitForStatu(2, 1));
    // Each call runs on a thread of its own, so one that blocks shows up as a timeout instead of
    // hanging the test.
    std::future<size_t> unsent = std::async(std::launch::async, [&] { return Conn(2).UnsentBytes(); });
    std::future<int> sent = std::async(std::launch::async, [&] {
        CString line = "order|1|\r\n";
        return Conn(2).SendChecked(line);
    });
    // Far above the microseconds either takes, far below the connect's limit.
    const auto bound = std::chrono::seconds(5);
    const bool unsentAnswered = unsent.wait_for(bound) == std::future_status::ready;
    const bool sentAnswered = sent.wait_for(bound) == std::future_status::ready;
    // Read before Close, which changes the status itself.
    const int statuMeanwhile = Conn(2).GetStatu();
    Conn(2).Close();  // ends the connect, and with it any wait behind it
    EXPECT_TRUE(unsentAnswered) << "UnsentBytes waited for the connect";
    EXPECT_TRUE(sentAnswered) << "SendChecked waited for the connect";
    EXPECT_EQ(unsent.get(), 0u);
    EXPECT_EQ(sent.get(), CNetConnection::kSendNotSent);
    EXPECT_EQ(statuMeanwhile, 1);
    // Close makes the waiting connect return 1, the answer for a failed connect, long before its
    // limit of 60000 ms.
    EXPECT_EQ(connect.get(), 1);
}

// In cipher mode a line is pushed under the lock a connect holds across its
// wait. A line that passed the status check just as a reconnect began (the
// status still online) gives up once the connect shows, not when it ends.
TEST_F(NetConnectionTest, CipherLineMeetingAConnectIsNotSentRatherThanWait) {
    SilentListener silent;
    ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
    Conn(2).Setup(2, 1);
    std::future<int> connect =
        std::async(std::launch::async, [&] { return Conn(2).ConnectWithin("127.0.0.1", silent.Port(), 60000); });
    ASSERT_TRUE(WaitForStatu(2, 1));
    Conn(2).SetStatu(2);  // as in the moment before the connect set its status
    std::future<int> sent = std::async(std::launch::async, [&] {
        CString line = "order|1|\n";
        return Conn(2).SendChecked(line);
    });
    // Gives the sender time to pass the status check and reach the lock. If the status went back
    // to 1 sooner, the line would be turned away at the check and the wait would go untested.
    KxSleep(50);
    Conn(2).SetStatu(1);
    const bool answered = sent.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    Conn(2).Close();
    EXPECT_TRUE(answered) << "the line waited for the connect";
    EXPECT_EQ(sent.get(), CNetConnection::kSendNotSent);
    EXPECT_EQ(connect.get(), 1);
}

// "Send(): net offline" belongs to cipher mode, with a socket but not online.
TEST_F(NetConnectionTest, SendWhileOffline) {
    struct Case {
        const char* name;
        int mode;
        bool socket;
        int statu;
        std::vector<std::string> logged;
        int statuAfter;
    };
    // Without a socket both modes go from 2 to 3, but only plain mode logs the masked line. With a
    // socket, cipher mode logs "net offline" and leaves the status alone, so 1 stays 1.
    const Case cases[] = {
        {"plain, no socket", 0, false, 2, {"query|21|***|\r\n"}, 3},
        {"cipher, socket, offline", 1, true, 3, {"Send(): net offline"}, 3},
        {"cipher, socket, connecting", 1, true, 1, {"Send(): net offline"}, 1},
        {"cipher, no socket", 1, false, 2, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog fresh;
        CNetConnection conn;
        conn.Setup(1, c.mode);
        KxSocketHandle pair[2] = {kNoSocket, kNoSocket};
        if (c.socket) {
            ASSERT_TRUE(ConnectedPair(pair));
            conn.m_SI.socket = pair[0];  // closed by the connection's Close
        }
        conn.SetStatu(c.statu);
        CString text = "query|21|secret|\r\n";
        EXPECT_EQ(conn.Send(text), 0);
        EXPECT_EQ(conn.GetStatu(), c.statuAfter);
        // Checked before Close, so that nothing Close does can count towards the expected lines.
        EXPECT_EQ(fresh.Lines(), c.logged);
        conn.Close();
        // Cases without a socket never opened a pair, and in the others Close has taken care of
        // pair[0] only.
        if (pair[1] != kNoSocket) KxCloseSocket(pair[1]);
    }
}

}  // namespace
