#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LoopbackServer.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestSockets.h"

namespace {

// A non-blocking connect to 127.0.0.1:port, started; kNoSocket when even
// that failed.
KxSocketHandle StartConnect(int port, bool& pending) {
    KxSocketHandle sock = KxOpenTcpSocket();
    if (sock == kNoSocket || !KxSetNonBlocking(sock)) return kNoSocket;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    pending = KxConnectSocket(sock, addr) != 0 && KxConnectPending(KxSocketError());
    return sock;
}

// The wait for a connect under way: done when the server answers, either
// way; a time-out when it never does.
TEST(SocketTest, WaitConnectedTellsHowAConnectUnderWayEnded) {
    LoopbackServer server;
    SilentListener silent;
    ASSERT_TRUE(silent.Silent()) << "the accept queue could not be filled";
    struct Case {
        const char* name;
        int port;
        bool answers;
        bool connects;
    };
    const Case cases[] = {
        {"accepted", server.Port(), true, true},
        {"refused", UnusedLoopbackPort(), true, false},
        {"never answered", silent.Port(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool pending = false;
        KxSocketHandle sock = StartConnect(c.port, pending);
        ASSERT_NE(sock, kNoSocket);
        if (pending) {
            const int ready = KxWaitConnected(sock, c.answers ? 10000 : 50);
            EXPECT_EQ(ready > 0, c.answers) << ready;
            if (ready > 0) {
                EXPECT_EQ(KxPendingSocketError(sock) == 0, c.connects);
            }
        } else {
            EXPECT_TRUE(c.answers) << "a silent server answered the connect at once";
        }
        KxCloseSocket(sock);
    }
}

// A send that may wait and one that never does, on a pair nobody reads: the
// latter answers would-block once the buffers are full; both report the
// peer's close as an error, without a signal.
TEST(SocketTest, SendNowNeverWaitsAndNeitherSendRaisesASignal) {
    KxSocketHandle pair[2] = {kNoSocket, kNoSocket};
    ASSERT_TRUE(ConnectedPair(pair));
    const std::string chunk(4096, 'x');
    EXPECT_EQ(KxSendSome(pair[0], chunk.data(), chunk.size()), static_cast<long>(chunk.size()));
#if defined(_WIN32)
    // Winsock has no flag for one send: a send never waits on a non-blocking
    // socket, which the transport's are from the connect on.
    ASSERT_TRUE(KxSetNonBlocking(pair[0]));
#endif
    long sent = 0;
    for (int i = 0; i < 100000 && sent >= 0; ++i) sent = KxSendNow(pair[0], chunk.data(), chunk.size());
    ASSERT_LT(sent, 0) << "the buffers never filled";
    EXPECT_TRUE(KxWouldBlock(KxSocketError()));

    KxCloseSocket(pair[1]);
    pair[1] = kNoSocket;
    EXPECT_LT(KxSendNow(pair[0], chunk.data(), chunk.size()), 0);
    EXPECT_FALSE(KxWouldBlock(KxSocketError()));
    EXPECT_LT(KxSendSome(pair[0], chunk.data(), chunk.size()), 0);
    KxCloseSocket(pair[0]);
}

}  // namespace
