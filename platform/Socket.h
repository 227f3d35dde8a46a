#pragma once

// The socket calls of the transport: POSIX sockets, or Winsock on Windows,
// chosen at compile time; on POSIX systems each call is an inline wrapper of
// the system call it names. Error values are errno numbers on POSIX systems
// and Winsock codes (WSAGetLastError) on Windows, which is what the log
// texts print where they name the socket error.
//
//   KxSocketsReady()              the socket library is started (once per process)
//   KxOpenTcpSocket()             a new IPv4 stream socket, kNoSocket on failure
//   KxConnectSocket(s, addr)      blocking connect: 0, or -1 with KxSocketError()
//   KxSetNonBlocking(s)           later calls return at once with would-block: true when set
//   KxConnectPending(e)           a non-blocking connect's error that means "under way"
//   KxWaitConnected(s, ms)        waits for a connect under way: >0 done (either way), 0 time-out, -1 error
//                                 (KxWaitSocket for writing; select on Windows, which sees a failed connect)
//   KxCloseSocket(s)
//   KxSocketError()               the calling thread's last socket error
//   KxPendingSocketError(s)       the error pending on the socket (SO_ERROR)
//   KxSendSome(s, data, n)        one send, never raising SIGPIPE: bytes sent or -1
//   KxSendNow(s, data, n)         KxSendSome never waiting for room (would-block instead)
//   KxReceiveSome(s, buffer, n)   one receive: bytes, 0 at the peer's close, or -1
//   KxWaitSocket(s, events, ms, revents)  poll on one socket: >0 ready, 0 time-out, -1 error
//   KxWouldBlock(e), KxInterrupted(e)     classify an error value
//   kSocketTimedOut, kSocketCancelled, kSocketInvalid   error values the transport reports itself

#include "kestrix/SocketHandle.h"

#if defined(_WIN32)
#include "platform/SocketWindows.h"
#else
#include "platform/SocketPosix.h"
#endif
