#pragma once

// Winsock side of platform/Socket.h; include that header, not this one.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstddef>

#include "kestrix/SocketHandle.h"

static_assert(sizeof(KxSocketHandle) == sizeof(SOCKET), "KxSocketHandle must hold a SOCKET");

inline constexpr int kSocketTimedOut = WSAETIMEDOUT;
inline constexpr int kSocketCancelled = WSAECANCELLED;
inline constexpr int kSocketInvalid = WSAENOTSOCK;

// Starts Winsock 2.2 on the first call (for the life of the process); true
// when it runs. A start-up that fails or offers another version stays failed,
// and every connect fails.
bool KxSocketsReady();

inline KxSocketHandle KxOpenTcpSocket() {
    SOCKET sock = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return static_cast<KxSocketHandle>(sock);
}

inline int KxConnectSocket(KxSocketHandle sock, const sockaddr_in& addr) {
    return ::connect(static_cast<SOCKET>(sock), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : -1;
}

inline bool KxSetNonBlocking(KxSocketHandle sock) {
    u_long on = 1;
    return ::ioctlsocket(static_cast<SOCKET>(sock), FIONBIO, &on) == 0;
}

// A non-blocking connect under way answers would-block on Windows.
inline bool KxConnectPending(int error) { return error == WSAEWOULDBLOCK; }

// select, not WSAPoll: a failed connect shows in the exception set, where
// some Windows versions' WSAPoll reports nothing at all.
inline int KxWaitConnected(KxSocketHandle sock, int timeoutMs) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(static_cast<SOCKET>(sock), &writable);
    FD_SET(static_cast<SOCKET>(sock), &failed);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = ::select(0, nullptr, &writable, &failed, timeoutMs < 0 ? nullptr : &limit);
    return ready == SOCKET_ERROR ? -1 : ready;
}

inline void KxCloseSocket(KxSocketHandle sock) { ::closesocket(static_cast<SOCKET>(sock)); }

inline int KxSocketError() { return ::WSAGetLastError(); }

inline int KxPendingSocketError(KxSocketHandle sock) {
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(static_cast<SOCKET>(sock), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return ::WSAGetLastError();
    return error;
}

// Windows raises no SIGPIPE; a send takes at most INT_MAX bytes at a time.
inline long KxSendSome(KxSocketHandle sock, const char* data, size_t length) {
    int chunk = length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    return ::send(static_cast<SOCKET>(sock), data, chunk, 0);
}

// The transport's sockets are non-blocking from the connect on, so a plain
// send already answers would-block when there is no room.
inline long KxSendNow(KxSocketHandle sock, const char* data, size_t length) { return KxSendSome(sock, data, length); }

inline long KxReceiveSome(KxSocketHandle sock, char* buffer, size_t length) {
    int chunk = length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    return ::recv(static_cast<SOCKET>(sock), buffer, chunk, 0);
}

inline int KxWaitSocket(KxSocketHandle sock, short events, int timeoutMs, short& revents) {
    WSAPOLLFD pfd{static_cast<SOCKET>(sock), events, 0};
    int ready = ::WSAPoll(&pfd, 1, timeoutMs);
    revents = pfd.revents;
    return ready == SOCKET_ERROR ? -1 : ready;
}

inline bool KxWouldBlock(int error) { return error == WSAEWOULDBLOCK; }
inline bool KxInterrupted(int error) { return error == WSAEINTR; }
