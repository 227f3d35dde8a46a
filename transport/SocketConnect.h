#pragma once

#include <netinet/in.h>

// Connects a socket to addr without blocking past a deadline: the socket is
// made non-blocking, the connect started, and its completion waited for in
// short slices. Gives up when limitMs have passed (limitMs < 0: no limit) or
// when giveUp(context) answers non-zero between slices (checked every 10 ms),
// so a close or a stop on another thread ends the wait at once.
//
// Returns 0 when connected (the socket stays non-blocking), else the errno
// value of the failure (ETIMEDOUT past the limit, ECANCELED for giving up).
int KxConnectWithin(int socket, const sockaddr_in& addr, int limitMs, int (*giveUp)(const void*),
                    const void* context);
