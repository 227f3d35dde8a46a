#include "transport/SocketSend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Socket.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestSockets.h"

namespace {

// What a send to a peer that reset the connection reports.
#if defined(_WIN32)
bool IsGonePeer(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED; }
#else
bool IsGonePeer(int error) { return error == EPIPE || error == ECONNRESET; }
#endif

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

TEST(KxSendAll, LargeSendAgainstASlowReaderArrivesWhole) {
    LoopbackServer::Options slow;
    slow.readChunk = 16384;
    slow.readDelayMs = 1;
    slow.receiveBuffer = 4096;
    LoopbackServer server(slow);
    KxSocketHandle sock = ConnectLoopbackClient(server.Port());
    ASSERT_NE(sock, kNoSocket);
    int small = 4096;
    setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
    KxSetNonBlocking(sock);  // as the engine's sockets are: the buffer fills and sends would block
    ASSERT_TRUE(server.WaitForClient());

    const std::string bytes = Pattern(4 * 1024 * 1024 + 3);
    EXPECT_EQ(KxSendAll(sock, bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(server.WaitForReceived(bytes.size(), 30000));
    EXPECT_TRUE(server.Received() == bytes);
    KxCloseSocket(sock);
}

TEST(KxSendAll, GoneReaderFailsWithoutSignal) {
    LoopbackServer server;
    KxSocketHandle sock = ConnectLoopbackClient(server.Port());
    ASSERT_NE(sock, kNoSocket);
    ASSERT_TRUE(server.WaitForClient());
    server.ResetClient();
    const std::string line = "order|1|\r\n";
    int error = 0;
    // The first send after the reset may still be taken by the stack; a
    // later one reports the reset. SIGPIPE would end this test program.
    for (int i = 0; i < 50 && error == 0; ++i) {
        error = KxSendAll(sock, line.data(), line.size());
        if (error == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(IsGonePeer(error)) << error;
    KxCloseSocket(sock);
    EXPECT_EQ(KxSendAll(kNoSocket, line.data(), line.size()), kSocketInvalid);
}

// Nobody reads the far end of the pair, so the send buffer fills.
class FullBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectedPair(pair));
        KxSetNonBlocking(pair[0]);
    }
    void TearDown() override { ClosePair(pair); }
    KxSocketHandle pair[2] = {kNoSocket, kNoSocket};
    const std::string bytes = Pattern(8 * 1024 * 1024);
};

TEST_F(FullBuffer, StalledPeerEndsTheSendAfterTheLimit) {
    EXPECT_EQ(KxSendAll(pair[0], bytes.data(), bytes.size(), nullptr, nullptr, 300), kSocketTimedOut);
}

TEST_F(FullBuffer, GiveUpEndsAWaitingSend) {
    std::atomic<int> closing{1};
    auto giveUp = [](const void* flag) { return static_cast<const std::atomic<int>*>(flag)->load(); };
    EXPECT_EQ(KxSendAll(pair[0], bytes.data(), bytes.size(), giveUp, &closing), kSocketCancelled);
}

}  // namespace
