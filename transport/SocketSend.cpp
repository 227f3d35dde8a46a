/*
 * Writes a whole buffer, alternating sends with waits for room, until everything is out, an error
 * comes, the callback cancels or the stall limit passes.
 */
#include "transport/SocketSend.h"

#include "platform/Clock.h"
#include "platform/Socket.h"

namespace {

constexpr int kWaitSliceMs = 100;

}  // namespace

int KxSendAll(KxSocketHandle socket, const char* data, size_t length, int (*giveUp)(const void*), const void* context,
              int stallLimitMs) {
    if (socket == kNoSocket) return kSocketInvalid;
    uint32_t lastProgress = KxTickCount();
    while (length > 0) {
        long sent = KxSendSome(socket, data, length);
        int error = sent < 0 ? KxSocketError() : 0;
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
            // Each partial write restarts the stall clock, so a slow peer that keeps reading may
            // take longer than stallLimitMs overall.
            lastProgress = KxTickCount();
            continue;
        }
        if (sent < 0 && KxInterrupted(error)) continue;
        if (sent < 0 && !KxWouldBlock(error)) return error;

        // The send buffer is full: wait until the peer takes some of it.
        for (;;) {
            if (giveUp != nullptr && giveUp(context) != 0) return kSocketCancelled;
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 32. A limit of -1 converts to 4294967295.
            if (KxTickCount() - lastProgress >= static_cast<uint32_t>(stallLimitMs)) return kSocketTimedOut;
            short revents = 0;
            int ready = KxWaitSocket(socket, POLLOUT, kWaitSliceMs, revents);
            if (ready > 0) break;  // writable, or an error the next send reports
            if (ready < 0 && !KxInterrupted(KxSocketError())) return KxSocketError();
        }
    }
    return 0;
}
