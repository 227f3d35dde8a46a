// A server that stops reading: sends queue and return at once, the queue is
// bounded (a line past the bound is refused and logged), the bytes go out in
// order as the server takes them, and in cipher mode what the server pushes
// meanwhile is still received.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "cipher/SessionCipher.h"
#include "kestrix/NetConnection.h"
#include "platform/Clock.h"
#include "tests/support/CipherLoopbackServer.h"
#include "tests/support/ConnectionFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestServerIdentity.h"
#include "transport/SendQueue.h"

namespace {

constexpr size_t kLineBytes = 64 * 1024;
// Bound far above the fraction of a millisecond a queued send of a line
// takes (logging the line costs more under the sanitizers, and a loaded
// machine may hold a thread back), far below the three seconds and more a
// send waiting for this peer takes.
constexpr long kQuickMs = 1000;

LoopbackServer::Options Stalled() { return LoopbackServer::Options::Stalled(); }

std::string Line(int seq, size_t length) {
    std::string line = std::to_string(seq) + "|";
    line.resize(length - 2, static_cast<char>('a' + seq % 26));
    return line + "\r\n";
}

class StalledPeerTest : public ConnectionTest {
protected:
    // Sends line through connection 1 and answers how long the call took.
    long TimedSend(const std::string& text) {
        CString line(text.c_str());
        const auto start = std::chrono::steady_clock::now();
        Conn(1).Send(line);
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }
};

TEST_F(StalledPeerTest, SendsReturnAtOnceUntilTheBoundThenLinesAreRefused) {
    LoopbackServer server(Stalled());
    ConnectOnline(1, server);
    long slowest = 0;
    // Twice the bound: the kernel's socket buffers take some megabytes first.
    const int lines = static_cast<int>(2 * CSendQueue::kMaxUnsent / kLineBytes);
    for (int seq = 0; seq < lines; ++seq) slowest = std::max(slowest, TimedSend(Line(seq, kLineBytes)));
    EXPECT_LE(slowest, kQuickMs);
    RecordProperty("slowest_send_ms", static_cast<int>(slowest));
    EXPECT_LE(Conn(1).UnsentBytes(), CSendQueue::kMaxUnsent);
    EXPECT_GT(Conn(1).UnsentBytes(), CSendQueue::kMaxUnsent - 2 * kLineBytes);
    size_t refusals = 0;
    for (const std::string& line : log->Lines()) refusals += line.find("more refused") != std::string::npos;
    EXPECT_GE(refusals, 1u);
    EXPECT_EQ(Conn(1).GetStatu(), 2) << "in plain mode a refused line leaves the connection as it is";
}

TEST_F(StalledPeerTest, QueuedBytesReachASlowReaderWholeAndInOrder) {
    LoopbackServer::Options slow;
    slow.readChunk = 3000;
    slow.readDelayMs = 1;
    slow.receiveBuffer = 4096;
    LoopbackServer server(slow);
    ConnectOnline(1, server);
    std::string sent;
    long slowest = 0;
    for (int seq = 0; seq < 200; ++seq) {
        const std::string line = Line(seq, 1000 + static_cast<size_t>(seq) * 37);
        sent += line;
        slowest = std::max(slowest, TimedSend(line));
    }
    EXPECT_LE(slowest, kQuickMs);
    ASSERT_TRUE(server.WaitForReceived(sent.size(), 60000));
    EXPECT_EQ(server.Received(), sent);
    EXPECT_EQ(Conn(1).UnsentBytes(), 0u);
}

class StalledCipherPeerTest : public StalledPeerTest {
protected:
    void SetUp() override {
        StalledPeerTest::SetUp();
        Conn(1).Setup(1, 1);
        CipherSetTrustPem(SharedTestServerIdentity().certs.caPem);
    }
    void TearDown() override {
        StalledPeerTest::TearDown();
        CipherClearTrust();
    }
};

// The receive thread needs the session's lock to open what arrives; a send
// that waited for the peer under that lock kept every pushed message out.
TEST_F(StalledCipherPeerTest, PushedMessagesArriveWhileThePeerDoesNotRead) {
    LoopbackServer::Options options = Stalled();
    options.readChunk = 65536;  // the handshake in one read, then a long pause after each
    options.readDelayMs = 1500;
    CipherLoopbackServer server(SharedTestServerIdentity().identity, options);
    ConnectOnline(1, server.Raw());
    TimedSend("hello|1|\r\n");
    ASSERT_EQ(server.MessagesWhenAtLeast(1, 20000).size(), 1u) << server.Error();

    long slowest = 0;
    for (int seq = 0; seq < 64; ++seq) slowest = std::max(slowest, TimedSend(Line(seq, kLineBytes)));
    EXPECT_LE(slowest, kQuickMs);
    ASSERT_GT(Conn(1).UnsentBytes(), 0u) << "the peer took everything: nothing was stalled";

    server.SendMessage("update|K1|1|pushed|");
    const uint32_t start = KxTickCount();
    bool arrived = false;
    while (!arrived && KxTickCount() - start < 1000) {
        for (const std::string& item : Items()) arrived = arrived || item.find("pushed") != std::string::npos;
        KxSleep(5);
    }
    EXPECT_TRUE(arrived) << "a pushed message waited for the stalled send";
    EXPECT_EQ(Conn(1).GetStatu(), 2);
}

}  // namespace
