#include "sim/ControlConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kxsim {

ControlConnection::~ControlConnection() {
    if (fd_ < 0) return;
    // The last answer goes out before the FIN; what the peer sent unread is taken first, so that
    // the close does not turn into a reset that could overtake that answer.
    ::shutdown(fd_, SHUT_WR);
    char sink[16384];
    for (int round = 0; round < 64 && ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0; ++round) {
    }
    ::close(fd_);
}

ControlConnection::ReadResult ControlConnection::Read(std::vector<std::string>& lines) {
    char buffer[16384];
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got == 0) return ReadResult::kClosed;
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? ReadResult::kOpen : ReadResult::kClosed;
    // Only the new bytes are searched, so a long line arriving in pieces costs no rescans.
    size_t searchFrom = input_.size();
    input_.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t nl = input_.find('\n', searchFrom); nl != std::string::npos; nl = input_.find('\n', start)) {
        size_t end = nl > start && input_[nl - 1] == '\r' ? nl - 1 : nl;
        if (end - start > kMaxLine) return ReadResult::kTooLong;
        lines.push_back(input_.substr(start, end - start));
        start = nl + 1;
    }
    input_.erase(0, start);
    return input_.size() > kMaxLine ? ReadResult::kTooLong : ReadResult::kOpen;
}

void ControlConnection::Answer(const std::string& line) {
    if (written_ == output_.size()) {
        output_.clear();
        written_ = 0;
    }
    output_ += line;
    output_ += '\n';
}

bool ControlConnection::Flush() {
    while (written_ < output_.size()) {
        ssize_t sent = ::send(fd_, output_.data() + written_, output_.size() - written_, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return output_.size() - written_ <= kMaxPending;
            return false;
        }
        written_ += static_cast<size_t>(sent);
    }
    output_.clear();
    written_ = 0;
    return true;
}

}  // namespace kxsim
