/*
 * Starts a connect that does not block, then waits in short slices, testing the cancel callback
 * and the deadline before each one, until the connect finishes or is given up.
 */
#include "transport/SocketConnect.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// How often a pending connect looks at giveUp.
constexpr int kWaitSliceMs = 10;

}  // namespace

int KxConnectWithin(KxSocketHandle socket, const sockaddr_in& addr, int limitMs, int (*giveUp)(const void*),
                    const void* context) {
    if (socket == kNoSocket) return kSocketInvalid;
    if (!KxSetNonBlocking(socket)) return KxSocketError();
    if (KxConnectSocket(socket, addr) == 0) return 0;
    const int started = KxSocketError();
    if (!KxConnectPending(started)) return started;

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    for (;;) {
        if (giveUp != nullptr && giveUp(context) != 0) return kSocketCancelled;
        int slice = kWaitSliceMs;
        if (limitMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return kSocketTimedOut;
            // With 4 ms left the wait is cut from 10 to 4, so the last slice does not run past the
            // limit.
            if (left < slice) slice = static_cast<int>(left);
        }
        const int ready = KxWaitConnected(socket, slice);
        // Ready means the attempt has ended, not that it succeeded: the pending error is 0 or the
        // reason it failed.
        if (ready > 0) return KxPendingSocketError(socket);
        if (ready < 0 && !KxInterrupted(KxSocketError())) return KxSocketError();
    }
}
