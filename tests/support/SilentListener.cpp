#include "tests/support/SilentListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a filler connect may take before the queue counts as full.
constexpr int kAnswerMs = 200;
constexpr int kMostFillers = 16;

// True when a non-blocking connect to addr completed within kAnswerMs; the
// socket is kept in fd either way (closed by the caller).
bool ConnectsAtOnce(const sockaddr_in& addr, int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
    pollfd pfd{fd, POLLOUT, 0};
    return ::poll(&pfd, 1, kAnswerMs) == 1;
}

}  // namespace

SilentListener::SilentListener() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    for (int i = 0; i < kMostFillers; ++i) {
        int fd = -1;
        const bool answered = ConnectsAtOnce(addr, fd);
        m_fillers.push_back(fd);
        if (!answered) {
            m_silent = true;  // this SYN went unanswered: so will the next ones
            return;
        }
    }
}

SilentListener::~SilentListener() {
    for (int fd : m_fillers)
        if (fd >= 0) ::close(fd);
    if (m_listener >= 0) ::close(m_listener);
}
