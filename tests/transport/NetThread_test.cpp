/*
 * Drives a connection's receive thread against a loopback server and checks the engine's inbound
 * queue, the connection's status and the log. The framing tests connect a numbered connection, let
 * the server send bytes, wait until the queue holds that many and compare the items. Status 2 is a
 * live connection, 3 a lost one. The last test runs on a started engine, so the bytes travel on
 * through the worker to its parsers.
 */
#include "transport/NetThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Globals.h"
#include "engine/KestrixInternals.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "tests/support/ConnectionFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

const std::string kStream = "alpha|1|2|\r\nbeta|x|\r\n";

class NetThreadTest : public ConnectionTest {};

TEST_F(NetThreadTest, StreamSplitAtEveryPositionIsQueuedAsWholeMessages) {
    LoopbackServer server;
    ConnectOnline(2, server);
    std::string expected;
    // Runs cuts 1 to 20 over one connection, so a tail wrongly left behind by one round would
    // spoil the next; 20 rounds of 21 bytes make 420 expected bytes.
    for (size_t cut = 1; cut < kStream.size(); ++cut) {
        ASSERT_TRUE(server.SendPieces(kStream, {cut}, 15));
        expected += kStream;
    }
    std::vector<std::string> items = ItemsWhenBytes(expected.size());
    // Compares the joined bytes, not the number of items, because TCP may merge pieces of
    // neighbouring sends into one receive.
    EXPECT_EQ(Joined(items), expected);
    for (const std::string& item : items) {
        // Whole messages only: every item starts a message and ends one.
        EXPECT_TRUE(item.rfind("alpha|", 0) == 0 || item.rfind("beta|", 0) == 0) << item;
        EXPECT_EQ(item.substr(item.size() - 2), "\r\n") << item;
    }
    EXPECT_EQ(Conn(2).GetStatu(), 2);
}

TEST_F(NetThreadTest, ChunkEndingInCrLfIsQueuedUnchangedAndLogged) {
    LoopbackServer server;
    ConnectOnline(1, server);
    ASSERT_TRUE(server.Send(kStream));
    // Both messages are expected in a single item: the queue holds what one receive completed, not
    // one entry per message.
    EXPECT_EQ(ItemsWhenBytes(kStream.size()), std::vector<std::string>{kStream});
    EXPECT_TRUE(log->WaitFor(kStream));
}

TEST_F(NetThreadTest, MessagesLongerThanOneReceiveArriveWhole) {
    LoopbackServer server;
    ConnectOnline(2, server);
    const std::string big = "alpha|" + std::string(200000, 'v') + "|\r\n";
    const std::string stream = big + "beta|1|\r\n" + big;
    ASSERT_TRUE(server.Send(stream));
    std::vector<std::string> items = ItemsWhenBytes(stream.size());
    EXPECT_TRUE(Joined(items) == stream);
    for (const std::string& item : items) EXPECT_EQ(item.substr(item.size() - 2), "\r\n");
    // The log copy of a received item is cut; the item itself is whole.
    EXPECT_TRUE(log->WaitFor(big.substr(0, 2972)));
}

TEST_F(NetThreadTest, TailWithoutCrLfPastOneMebibyteIsQueuedAndLogged) {
    LoopbackServer server;
    ConnectOnline(2, server);
    // One byte over the limit, so only the very last byte can trigger the overflow and there is
    // one item however TCP cuts the stream. A longer run could be given up earlier and leave a
    // rest in the tail.
    const std::string endless(1024 * 1024 + 1, 'z');
    ASSERT_TRUE(server.Send(endless));
    EXPECT_EQ(ItemsWhenBytes(endless.size()), std::vector<std::string>{endless + "\r\n"});
    EXPECT_TRUE(log->WaitFor("NetThread: no CR LF in 1048577 bytes, queued as it is"));
    EXPECT_EQ(Conn(2).GetStatu(), 2);
}

// What the server sends before it ends the connection is queued first.
// The socket error a reset connection reports: an errno value, or the
// Winsock code on Windows.
#if defined(_WIN32)
constexpr int kConnectionReset = WSAECONNRESET;
#else
constexpr int kConnectionReset = ECONNRESET;
#endif

TEST_F(NetThreadTest, ServerEndingTheConnection) {
    struct Case {
        const char* name;
        std::string finalData;
        bool reset;
        std::vector<std::string> items;
        std::string logLine;
    };
    const std::string closed = "NetThread: FD_CLOSE,WSAGetLastError(0), si.statu(3) == _OFFLINE_";
    // In the third case the server closes while logout|0| has no terminator yet; that tail is
    // queued with a CR LF added, as a second item after alpha|1|.
    const Case cases[] = {
        {"close, no data", "", false, {}, closed},
        {"close right after a reply", "logout|0|\r\n", false, {"logout|0|\r\n"}, closed},
        {"close after an unfinished reply", "alpha|1|\r\nlogout|0|", false, {"alpha|1|\r\n", "logout|0|\r\n"}, closed},
        {"reset",
         "",
         true,
         {},
         "NetThread: recv,WSAGetLastError(" + std::to_string(kConnectionReset) +
             ")(-1=recv()) , si.statu(3) == _OFFLINE_"},
    };
#if defined(_WIN32)
    // Wine hands a reset peer to recv as an orderly close: either line shows the loss there.
    const bool resetMaySeemClosed = true;
#else
    const bool resetMaySeemClosed = false;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The cases share one queue, so items of the case before must go or Items() would
            // return them too.
            CEngineContextPtr context = Context();
            CLockGuard guard(context->queueLock);
            context->inboundQueue.clear();
        }
        const bool eitherLine = c.reset && resetMaySeemClosed;
        auto countLogged = [&] { return CountLogged(c.logLine) + (eitherLine ? CountLogged(closed) : 0); };
        // Earlier cases may have logged the same line, so the test waits for one more than this
        // count: the second case starts when the first has already logged the closed line.
        const size_t logged = countLogged();
        LoopbackServer server;
        ConnectOnline(2, server);
        ASSERT_TRUE(server.WaitForClient());
        if (!c.finalData.empty()) {
            ASSERT_TRUE(server.Send(c.finalData));
        }
        if (c.reset) {
            server.ResetClient();
        } else {
            server.CloseClient();
        }
        ASSERT_TRUE(WaitForStatu(2, 3));
        EXPECT_TRUE(WaitUntil([&] { return countLogged() == logged + 1; }))
            << c.logLine << "\nlogged last: " << (log->Lines().empty() ? "" : log->Lines().back());
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Conn(2).GetSocket(), kNoSocket);
    }
}

TEST_F(NetThreadTest, ItemsOfTheCurrConnectionSignalTheCurrLineEvent) {
    CEngineContextPtr context = Context();
    {
        CLockGuard contextGuard(context->contextLock);  // contextLock before queueLock
        CLockGuard queueGuard(context->queueLock);
        context->hLineEvent = std::make_shared<CEvent>(false);
        context->hCurrLineEvent = std::make_shared<CEvent>(false);
    }
    struct Case {
        int id;
        CEvent* signalled;
        CEvent* quiet;
    };
    const Case cases[] = {
        {3, context->hCurrLineEvent.get(), context->hLineEvent.get()},
        {1, context->hLineEvent.get(), context->hCurrLineEvent.get()},
        {2, context->hLineEvent.get(), context->hCurrLineEvent.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        LoopbackServer server;
        ConnectOnline(c.id, server);
        ASSERT_TRUE(server.Send("alpha|1|\r\n"));
        EXPECT_TRUE(c.signalled->Wait(5000));
        // Checked after the wait, when the item has been signalled. In the second case the quiet
        // event is the one the first case signalled, so this holds only if Wait used that signal
        // up.
        EXPECT_FALSE(c.quiet->TryAcquire());
        Conn(c.id).Close();
    }
}

TEST_F(NetThreadTest, StopRequestEndsTheThreadAndKeepsTheStatus) {
    g_logFlag = 1;
    LoopbackServer server;
    ConnectOnline(1, server);
    Context()->stopFlag = 1;
    ASSERT_TRUE(log->WaitFor("NetThread() exit"));
    EXPECT_EQ(Conn(1).GetStatu(), 2);
    const std::string plain = "port=" + std::to_string(server.Port()) + " NetThread() exit\r\n";
    EXPECT_NE(log->PlainBytes().find(plain), std::string::npos);
    // Nothing is received any more.
    ASSERT_TRUE(server.Send("alpha|1|\r\n"));
    // Absence cannot be waited for, so a fixed pause gives a thread that was still receiving time
    // to queue the message.
    KxSleep(300);
    EXPECT_TRUE(Items().empty());
}

}  // namespace

namespace {

// On a started engine every message of the byte stream reaches the worker's
// parsers once and in order, however the stream is cut.
class StartedNetThreadTest : public StartedEngineTest {};

TEST_F(StartedNetThreadTest, WorkerGetsEveryMessageOnceAndInOrder) {
    CNetConnection& its = CKestrixInternals::Its(*engine);
    LoopbackServer server;
    ASSERT_EQ(its.Connect("127.0.0.1", server.Port()), 0);
    ASSERT_TRUE(WaitUntil([&] { return its.GetStatu() == 2; }));
    std::string stream;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        std::string message = (i % 2 == 0 ? "alpha|" : "beta|") + std::to_string(i) + "|";
        stream += message + "\r\n";
        // An entry is the tag, then the message without its CR LF: i = 1 gives beta>beta|1|.
        expected.push_back((i % 2 == 0 ? "alpha>" : "beta>") + message);
    }
    // Cuts 1, 7 and 8 fall in the first message, 50 to 52 in the sixth, 200 exactly after the
    // twentieth, and the last one between the final CR and LF.
    ASSERT_TRUE(server.SendPieces(stream, {1, 7, 8, 50, 51, 52, 200, stream.size() - 1}, 10));
    EXPECT_EQ(EntriesWhenAtLeast(expected.size()), expected);
}

}  // namespace
