#include "sim/ControlConnection.h"

namespace kxsim {

ControlConnection::~ControlConnection() {
    if (fd_ == kNoSocket) return;
    // The last answer goes out before the FIN; what the peer sent unread is taken first, so that
    // the close does not turn into a reset that could overtake that answer.
    ShutdownSending(fd_);
    char sink[16384];
    for (int round = 0; round < 64 && KxReceiveSome(fd_, sink, sizeof sink) > 0; ++round) {  // non-blocking
    }
    KxCloseSocket(fd_);
}

ControlConnection::ReadResult ControlConnection::Read(std::vector<std::string>& lines) {
    char buffer[16384];
    long got = KxReceiveSome(fd_, buffer, sizeof buffer);
    if (got == 0) return ReadResult::kClosed;
    if (got < 0) {
        const int error = KxSocketError();
        return KxWouldBlock(error) || KxInterrupted(error) ? ReadResult::kOpen : ReadResult::kClosed;
    }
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
        long sent = KxSendSome(fd_, output_.data() + written_, output_.size() - written_);
        if (sent < 0) {
            const int error = KxSocketError();
            if (KxInterrupted(error)) continue;
            if (KxWouldBlock(error)) return output_.size() - written_ <= kMaxPending;
            return false;
        }
        written_ += static_cast<size_t>(sent);
    }
    output_.clear();
    written_ = 0;
    return true;
}

}  // namespace kxsim
