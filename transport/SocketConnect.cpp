#include "transport/SocketConnect.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// How often a pending connect looks at giveUp.
constexpr int kWaitSliceMs = 10;

// The outcome of a connect that became writable: 0 or its error.
int PendingError(int socket) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

}  // namespace

int KxConnectWithin(int socket, const sockaddr_in& addr, int limitMs, int (*giveUp)(const void*),
                    const void* context) {
    if (socket < 0) return EBADF;
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    int rc;
    do {
        rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    if (errno != EINPROGRESS) return errno;

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    for (;;) {
        if (giveUp != nullptr && giveUp(context) != 0) return ECANCELED;
        int slice = kWaitSliceMs;
        if (limitMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return ETIMEDOUT;
            if (left < slice) slice = static_cast<int>(left);
        }
        pollfd pfd{socket, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, slice);
        if (ready > 0) return PendingError(socket);
        if (ready < 0 && errno != EINTR) return errno;
    }
}
