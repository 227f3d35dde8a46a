// The socket calls the simulator needs beside the transport's (platform/Socket.h): accepting,
// polling many sockets at once, TCP options and the error text. POSIX sockets or Winsock, chosen
// at compile time; on POSIX systems each is the system call it names, as the transport's are.
//
//   SimPollEntry                  one entry of a poll set (pollfd, or WSAPOLLFD on Windows)
//   PollSockets(entries, n, ms)   waits on the set: >0 ready, 0 time-out, -1 error (interrupted included)
//   AcceptSocket(listener)        a non-blocking, non-inherited accepted socket, kNoSocket when none is waiting
//   SetNoDelay(s)                 each write leaves at once (TCP_NODELAY)
//   ArmHardClose(s)               the coming close is a reset (SO_LINGER with no time)
//   ShutdownSending(s)            sends the FIN; receiving goes on
//   SocketErrorText(e)            the text of a KxSocketError() value
#pragma once

#include <cstring>
#include <string>

#include "platform/Socket.h"

#if defined(_WIN32)
using SimPollEntry = WSAPOLLFD;
#else
#include <netinet/tcp.h>
using SimPollEntry = pollfd;
#endif

namespace kxsim {

using SimSocket = KxSocketHandle;

#if defined(_WIN32)

inline int PollSockets(SimPollEntry* entries, size_t count, int timeoutMs) {
    const int ready = ::WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
    return ready == SOCKET_ERROR ? -1 : ready;
}

inline SimSocket AcceptSocket(SimSocket listener) {
    SOCKET accepted = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) return kNoSocket;
    ::SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
    KxSetNonBlocking(static_cast<SimSocket>(accepted));
    return static_cast<SimSocket>(accepted);
}

inline void SetNoDelay(SimSocket sock) {
    BOOL on = TRUE;
    ::setsockopt(static_cast<SOCKET>(sock), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

inline void ArmHardClose(SimSocket sock) {
    linger hard{1, 0};
    ::setsockopt(static_cast<SOCKET>(sock), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
}

inline void ShutdownSending(SimSocket sock) { ::shutdown(static_cast<SOCKET>(sock), SD_SEND); }

inline std::string SocketErrorText(int error) { return "socket error " + std::to_string(error); }

#else

inline int PollSockets(SimPollEntry* entries, size_t count, int timeoutMs) {
    return ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
}

inline SimSocket AcceptSocket(SimSocket listener) {
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return accepted < 0 ? kNoSocket : accepted;
}

inline void SetNoDelay(SimSocket sock) {
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

inline void ArmHardClose(SimSocket sock) {
    linger hard{1, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

inline void ShutdownSending(SimSocket sock) { ::shutdown(sock, SHUT_WR); }

inline std::string SocketErrorText(int error) { return std::strerror(error); }

#endif

}  // namespace kxsim
