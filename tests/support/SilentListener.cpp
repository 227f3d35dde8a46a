#include "tests/support/SilentListener.h"

#include "tests/support/TestSockets.h"

namespace {

// How long a filler connect may take before the queue counts as full.
constexpr int kAnswerMs = 200;
constexpr int kMostFillers = 16;

// True when a non-blocking connect to addr completed within kAnswerMs; the
// socket is kept in sock either way (closed by the caller).
bool ConnectsAtOnce(const sockaddr_in& addr, KxSocketHandle& sock) {
    sock = KxOpenTcpSocket();
    if (sock == kNoSocket || !KxSetNonBlocking(sock)) return false;
    if (KxConnectSocket(sock, addr) == 0) return true;
    return KxWaitConnected(sock, kAnswerMs) == 1;
}

}  // namespace

SilentListener::SilentListener() {
    if (!KxSocketsReady()) return;
    m_listener = KxOpenTcpSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listener == kNoSocket || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listener, 0) != 0)
        return;
    m_port = BoundPort(m_listener);
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    for (int i = 0; i < kMostFillers; ++i) {
        KxSocketHandle sock = kNoSocket;
        const bool answered = ConnectsAtOnce(addr, sock);
        m_fillers.push_back(sock);
        if (!answered) {
            m_silent = true;  // this SYN went unanswered: so will the next ones
            return;
        }
    }
}

SilentListener::~SilentListener() {
    for (KxSocketHandle sock : m_fillers)
        if (sock != kNoSocket) KxCloseSocket(sock);
    if (m_listener != kNoSocket) KxCloseSocket(m_listener);
}
