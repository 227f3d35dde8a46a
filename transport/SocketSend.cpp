#include "transport/SocketSend.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/Clock.h"

namespace {

constexpr int kWaitSliceMs = 100;

}  // namespace

int KxSendAll(int socket, const char* data, size_t length, int (*giveUp)(const void*), const void* context,
              int stallLimitMs) {
    if (socket < 0) return EBADF;
    uint32_t lastProgress = KxTickCount();
    while (length > 0) {
        ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
            lastProgress = KxTickCount();
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;

        // The send buffer is full: wait until the peer takes some of it.
        for (;;) {
            if (giveUp != nullptr && giveUp(context) != 0) return ECANCELED;
            if (KxTickCount() - lastProgress >= static_cast<uint32_t>(stallLimitMs)) return ETIMEDOUT;
            pollfd pfd{socket, POLLOUT, 0};
            int ready = ::poll(&pfd, 1, kWaitSliceMs);
            if (ready > 0) break;  // writable, or an error the next send reports
            if (ready < 0 && errno != EINTR) return errno;
        }
    }
    return 0;
}
