#pragma once

#include <cstddef>

#include "kestrix/SocketHandle.h"

// Writes every byte on a (possibly non-blocking) socket: a partial send goes
// on with the rest, and a full send buffer waits for the socket to become
// writable instead of spinning or dropping the rest. A gone peer never raises
// SIGPIPE.
//
// Gives up when the socket fails for good, when giveUp(context) answers
// non-zero between waits (checked every 100 ms), or when the peer takes no
// byte for stallLimitMs. Returns 0 when every byte went out, else the socket
// error of the failure (kSocketTimedOut for a stall, kSocketCancelled for
// giving up; errno values on POSIX systems, Winsock codes on Windows).
int KxSendAll(KxSocketHandle socket, const char* data, size_t length, int (*giveUp)(const void*) = nullptr,
              const void* context = nullptr, int stallLimitMs = 30000);
