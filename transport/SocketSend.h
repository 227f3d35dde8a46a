#pragma once

#include <cstddef>

// Writes every byte on a (possibly non-blocking) socket: a partial send goes
// on with the rest, and a full send buffer waits for the socket to become
// writable instead of spinning or dropping the rest. A gone peer never raises
// SIGPIPE.
//
// Gives up when the socket fails for good, when giveUp(context) answers
// non-zero between waits (checked every 100 ms), or when the peer takes no
// byte for stallLimitMs. Returns 0 when every byte went out, else the errno
// value of the failure (ETIMEDOUT for a stall, ECANCELED for giving up).
int KxSendAll(int socket, const char* data, size_t length, int (*giveUp)(const void*) = nullptr,
              const void* context = nullptr, int stallLimitMs = 30000);
