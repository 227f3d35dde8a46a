#include "sim/LoopbackListener.h"

#include <cstdint>

namespace kxsim {
namespace {

#if defined(_WIN32)
using AddressLength = int;
// A listener's port is its own: on Windows SO_REUSEADDR would let a second socket take it.
constexpr int kPortOption = SO_EXCLUSIVEADDRUSE;
#else
using AddressLength = socklen_t;
// A restart binds its port again while the old connections are in TIME_WAIT.
constexpr int kPortOption = SO_REUSEADDR;
#endif

}  // namespace

SimSocket ListenLoopback(int port, int& bound, std::string& reason) {
    if (port < 0 || port > 65535) {
        reason = "port out of range";
        return kNoSocket;
    }
    if (!KxSocketsReady()) {
        reason = "the socket library did not start";
        return kNoSocket;
    }
    SimSocket sock = KxOpenTcpSocket();
    if (sock == kNoSocket) {
        reason = SocketErrorText(KxSocketError());
        return kNoSocket;
    }
    int on = 1;
    ::setsockopt(sock, SOL_SOCKET, kPortOption, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, by design
    address.sin_port = htons(static_cast<uint16_t>(port));
    AddressLength length = sizeof address;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(sock, 16) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 || !KxSetNonBlocking(sock)) {
        reason = SocketErrorText(KxSocketError());
        KxCloseSocket(sock);
        return kNoSocket;
    }
    bound = ntohs(address.sin_port);
    return sock;
}

}  // namespace kxsim
