#include "transport/SocketSend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "tests/support/LoopbackServer.h"

namespace {

void MakeNonBlocking(int sock) { fcntl(sock, F_SETFL, fcntl(sock, F_GETFL, 0) | O_NONBLOCK); }

int ConnectTo(int port) {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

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
    int sock = ConnectTo(server.Port());
    ASSERT_GE(sock, 0);
    int small = 4096;
    setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    MakeNonBlocking(sock);  // as the engine's sockets are: the buffer fills and sends would block
    ASSERT_TRUE(server.WaitForClient());

    const std::string bytes = Pattern(4 * 1024 * 1024 + 3);
    EXPECT_EQ(KxSendAll(sock, bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(server.WaitForReceived(bytes.size(), 30000));
    EXPECT_TRUE(server.Received() == bytes);
    close(sock);
}

TEST(KxSendAll, GoneReaderFailsWithoutSignal) {
    LoopbackServer server;
    int sock = ConnectTo(server.Port());
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(server.WaitForClient());
    server.ResetClient();
    const std::string line = "order|1|\r\n";
    int error = 0;
    // The first send after the reset may still be taken by the stack; a
    // later one reports the reset. SIGPIPE would end this test program.
    for (int i = 0; i < 50 && error == 0; ++i) {
        error = KxSendAll(sock, line.data(), line.size());
        if (error == 0) usleep(10000);
    }
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
    close(sock);
    EXPECT_EQ(KxSendAll(-1, line.data(), line.size()), EBADF);
}

// Nobody reads the far end of the pair, so the send buffer fills.
class FullBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        MakeNonBlocking(pair[0]);
    }
    void TearDown() override {
        close(pair[0]);
        close(pair[1]);
    }
    int pair[2] = {-1, -1};
    const std::string bytes = Pattern(8 * 1024 * 1024);
};

TEST_F(FullBuffer, StalledPeerEndsTheSendAfterTheLimit) {
    EXPECT_EQ(KxSendAll(pair[0], bytes.data(), bytes.size(), nullptr, nullptr, 300), ETIMEDOUT);
}

TEST_F(FullBuffer, GiveUpEndsAWaitingSend) {
    std::atomic<int> closing{1};
    auto giveUp = [](const void* flag) { return static_cast<const std::atomic<int>*>(flag)->load(); };
    EXPECT_EQ(KxSendAll(pair[0], bytes.data(), bytes.size(), giveUp, &closing), ECANCELED);
}

}  // namespace
