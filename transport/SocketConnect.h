#pragma once

#include "platform/Socket.h"

// Connects a socket to addr without blocking past a deadline: the socket is
// made non-blocking, the connect started, and its completion waited for in
// short slices. Gives up when limitMs have passed (limitMs < 0: no limit) or
// when giveUp(context) answers non-zero between slices (checked every 10 ms),
// so a close or a stop on another thread ends the wait at once.
//
// Returns 0 when connected (the socket stays non-blocking), else the socket
// error of the failure (kSocketTimedOut past the limit, kSocketCancelled for
// giving up; errno values on POSIX systems, Winsock codes on Windows).
int KxConnectWithin(KxSocketHandle socket, const sockaddr_in& addr, int limitMs, int (*giveUp)(const void*),
                    const void* context);
