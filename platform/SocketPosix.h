/*
 * Wraps the POSIX socket calls so that the caller sees plain return values and errno. A
 * non-blocking connect runs through KxSetNonBlocking, KxConnectSocket, KxWaitConnected and then
 * KxPendingSocketError, which tells whether it succeeded.
 */
#pragma once

// POSIX side of platform/Socket.h; include that header, not this one.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "kestrix/SocketHandle.h"

inline constexpr int kSocketTimedOut = ETIMEDOUT;
inline constexpr int kSocketCancelled = ECANCELED;
inline constexpr int kSocketInvalid = EBADF;

// POSIX sockets need no library start-up.
inline bool KxSocketsReady() { return true; }

inline KxSocketHandle KxOpenTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

inline int KxConnectSocket(KxSocketHandle sock, const sockaddr_in& addr) {
    int rc;
    do {
        rc = ::connect(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

inline bool KxSetNonBlocking(KxSocketHandle sock) {
    // The present flags are read first so that adding O_NONBLOCK clears none of them.
    const int flags = ::fcntl(sock, F_GETFL, 0);
    return flags >= 0 && ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
}

inline bool KxConnectPending(int error) { return error == EINPROGRESS; }

inline void KxCloseSocket(KxSocketHandle sock) { ::close(sock); }

inline int KxSocketError() { return errno; }

inline int KxPendingSocketError(KxSocketHandle sock) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so a second call no longer reports the same error. A
    // failing getsockopt returns its own errno in the same way.
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

// moreFlags joins MSG_NOSIGNAL: KxSendNow adds MSG_DONTWAIT, for a socket
// that may still be blocking.
inline long KxSendSome(KxSocketHandle sock, const char* data, size_t length, int moreFlags = 0) {
    // May send fewer bytes than asked, leaving the rest to the caller; a closed connection shows
    // as -1 with EPIPE.
    return static_cast<long>(::send(sock, data, length, MSG_NOSIGNAL | moreFlags));
}

inline long KxSendNow(KxSocketHandle sock, const char* data, size_t length) {
    return KxSendSome(sock, data, length, MSG_DONTWAIT);
}

inline long KxReceiveSome(KxSocketHandle sock, char* buffer, size_t length) {
    return static_cast<long>(::recv(sock, buffer, length, 0));
}

inline int KxWaitSocket(KxSocketHandle sock, short events, int timeoutMs, short& revents) {
    pollfd pfd{sock, events, 0};
    int ready = ::poll(&pfd, 1, timeoutMs);
    // Can hold POLLERR, POLLHUP or POLLNVAL even when events did not ask for them, so a positive
    // result alone does not mean the socket is usable.
    revents = pfd.revents;
    return ready;
}

// A connect under way is done, either way, when the socket can be written.
inline int KxWaitConnected(KxSocketHandle sock, int timeoutMs) {
    short revents = 0;
    // The revents value is dropped here, as a failed connect also makes the socket ready.
    return KxWaitSocket(sock, POLLOUT, timeoutMs, revents);
}

// POSIX lets the two values differ, so both are tested.
inline bool KxWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
inline bool KxInterrupted(int error) { return error == EINTR; }
