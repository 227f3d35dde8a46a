/*
 * Gives test servers and clients their loopback sockets, connected pairs and wake-up channel, on
 * Winsock or POSIX. Listeners bind to port 0 and read back the port they got, which clients then
 * connect to, so tests running side by side do not compete for fixed ports. Where a step fails,
 * the sockets opened so far are closed and the caller sees kNoSocket, false, or a channel that is
 * not Ready.
 */
#include "tests/support/TestSockets.h"

#include <cstdint>

namespace {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

}  // namespace

int BoundPort(KxSocketHandle sock) {
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size);
    return ntohs(addr.sin_port);
}

KxSocketHandle ListenLoopback(int receiveBuffer, int& port) {
    if (!KxSocketsReady()) return kNoSocket;
    KxSocketHandle sock = KxOpenTcpSocket();
    if (sock == kNoSocket) return kNoSocket;
#if !defined(_WIN32)
    int one = 1;  // on Windows this would let another socket take the port too
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
    // Set before listen, so that connections have this buffer size from their handshake on.
    if (receiveBuffer > 0)
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
    // Port 0 lets the system choose a free port; BoundPort reads the choice back after bind.
    sockaddr_in addr = LoopbackAddress(0);
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(sock, 8) != 0) {
        KxCloseSocket(sock);
        return kNoSocket;
    }
    port = BoundPort(sock);
    return sock;
}

KxSocketHandle AcceptClient(KxSocketHandle listener) {
#if defined(_WIN32)
    SOCKET client = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    return client == INVALID_SOCKET ? kNoSocket : static_cast<KxSocketHandle>(client);
#else
    // SOCK_CLOEXEC marks the socket in the same step as accepting it, so a child process started
    // by another thread in between cannot inherit it.
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

#if defined(_WIN32)
// The handle is already closed here, so CloseWokenListener must do nothing: a second close could
// hit a new socket that got the same value.
void WakeAccept(KxSocketHandle listener) { KxCloseSocket(listener); }
void CloseWokenListener(KxSocketHandle) {}
#else
void WakeAccept(KxSocketHandle listener) { ::shutdown(listener, SHUT_RDWR); }
void CloseWokenListener(KxSocketHandle listener) { KxCloseSocket(listener); }
#endif

KxSocketHandle ConnectLoopbackClient(int port) {
    if (!KxSocketsReady()) return kNoSocket;
    KxSocketHandle sock = KxOpenTcpSocket();
    if (sock == kNoSocket) return kNoSocket;
    if (KxConnectSocket(sock, LoopbackAddress(port)) != 0) {
        KxCloseSocket(sock);
        return kNoSocket;
    }
    return sock;
}

#if defined(_WIN32)
bool ConnectedPair(KxSocketHandle ends[2]) {
    ends[0] = ends[1] = kNoSocket;
    int port = 0;
    const int small = 4096;
    KxSocketHandle listener = ListenLoopback(small, port);
    if (listener == kNoSocket) return false;
    ends[0] = KxOpenTcpSocket();
    if (ends[0] != kNoSocket) {
        setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
        // The connect completes in the listener's queue before anyone accepts, so one thread can
        // do both steps in this order.
        if (KxConnectSocket(ends[0], LoopbackAddress(port)) == 0) ends[1] = AcceptClient(listener);
    }
    KxCloseSocket(listener);
    // If only the accept failed, ends[0] is still open; ClosePair closes it and resets both
    // entries.
    if (ends[1] == kNoSocket) ClosePair(ends);
    return ends[1] != kNoSocket;
}
#else
bool ConnectedPair(KxSocketHandle ends[2]) {
    ends[0] = ends[1] = kNoSocket;
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
}
#endif

void ClosePair(KxSocketHandle ends[2]) {
    for (int i = 0; i < 2; ++i) {
        if (ends[i] != kNoSocket) KxCloseSocket(ends[i]);
        ends[i] = kNoSocket;
    }
}

void ResetOnClose(KxSocketHandle sock) {
    // Linger switched on with a timeout of zero makes the close drop unsent data and reset the
    // connection.
    linger hard{1, 0};
    setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
}

bool SendAllBytes(KxSocketHandle sock, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only part of the data: if 4 of 10 bytes go out, the next round starts at
        // byte 4 with 6 left. An interrupted call is retried, while a result of zero ends the loop
        // as a failure instead of spinning. Empty bytes succeed without a send.
        long sent = KxSendSome(sock, bytes.data() + done, bytes.size() - done);
        if (sent < 0 && KxInterrupted(KxSocketError())) continue;
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

#if defined(_WIN32)
// Windows cannot poll a pipe: a loopback connection stands in for it.
WakeChannel::WakeChannel() {
    if (!KxSocketsReady()) return;
    int port = 0;
    KxSocketHandle listener = ListenLoopback(0, port);
    if (listener == kNoSocket) return;
    m_write = KxOpenTcpSocket();
    sockaddr_in addr = LoopbackAddress(port);
    if (m_write != kNoSocket && KxConnectSocket(m_write, addr) == 0) m_read = AcceptClient(listener);
    KxCloseSocket(listener);
}

WakeChannel::~WakeChannel() {
    if (m_read != kNoSocket) KxCloseSocket(m_read);
    if (m_write != kNoSocket) KxCloseSocket(m_write);
}

void WakeChannel::Wake(char why) { (void)KxSendSome(m_write, &why, 1); }

bool WakeChannel::Take(char& why) { return KxReceiveSome(m_read, &why, 1) == 1; }
#else
WakeChannel::WakeChannel() {
    int ends[2];
    // On failure both ends keep kNoSocket, which Ready reports and the destructor skips.
    if (pipe(ends) != 0) return;
    m_read = ends[0];
    m_write = ends[1];
}

WakeChannel::~WakeChannel() {
    if (m_read != kNoSocket) close(m_read);
    if (m_write != kNoSocket) close(m_write);
}

// The negation counts as using the result; GCC warns about an ignored write even under a plain
// cast to void.
void WakeChannel::Wake(char why) { (void)!write(m_write, &why, 1); }

// The pipe is in blocking mode, so Take waits if no byte is there; poll ReadEnd first.
bool WakeChannel::Take(char& why) { return read(m_read, &why, 1) == 1; }
#endif
