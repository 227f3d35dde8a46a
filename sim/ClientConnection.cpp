/*
 * Moves bytes between one client socket and the server's request lines and replies. Read takes
 * what the socket has, decrypts it when a cipher channel is present, and cuts complete lines out
 * of input_. Replies pass through Seal and are queued as chunks with a due time, which Flush
 * writes in order. False from Read or Flush means the connection is finished.
 */
#include "sim/ClientConnection.h"

namespace kxsim {

ClientConnection::~ClientConnection() {
    if (fd_ != kNoSocket) KxCloseSocket(fd_);
}

bool ClientConnection::Read(std::vector<std::string>& lines) {
    char buffer[16384];
    long got = KxReceiveSome(fd_, buffer, sizeof buffer);
    // Zero bytes means the peer has closed its side; a negative result ends the connection only
    // when waiting or retrying would not help.
    if (got == 0) return false;
    if (got < 0) {
        const int error = KxSocketError();
        return KxWouldBlock(error) || KxInterrupted(error);
    }
    if (channel_) {
        std::string wire;
        bool ok = channel_->Receive(buffer, static_cast<size_t>(got), input_, wire, failure_);
        SimTime now = std::chrono::steady_clock::now();
        if (!wire.empty()) Queue({Chunk{std::move(wire), now}});
        if (!ok) {
            Flush(now);  // best effort: the alert tells the peer why it is being closed
            return false;
        }
    } else {
        input_.append(buffer, static_cast<size_t>(got));
    }
    size_t start = 0;
    for (size_t nl = input_.find('\n'); nl != std::string::npos; nl = input_.find('\n', start)) {
        // The CR is looked for only within the current line, so an empty line never reads the
        // character before its start.
        size_t end = nl > start && input_[nl - 1] == '\r' ? nl - 1 : nl;
        if (end - start > kMaxLine) return false;
        lines.push_back(input_.substr(start, end - start));
        start = nl + 1;
    }
    // An unfinished line waits for the next read: "A\r\nB" yields "A" and keeps "B".
    input_.erase(0, start);
    return input_.size() <= kMaxLine;
}

bool ClientConnection::Seal(const std::string& replies, std::string& wire) {
    if (!channel_) {
        wire = replies;
        return true;
    }
    return channel_->Seal(replies, wire, failure_);
}

void ClientConnection::Queue(std::vector<Chunk> chunks) {
    for (Chunk& chunk : chunks) {
        // A chunk never goes out before one queued earlier.
        if (!output_.empty() && chunk.notBefore < output_.back().notBefore) chunk.notBefore = output_.back().notBefore;
        output_.push_back(std::move(chunk));
    }
}

bool ClientConnection::Flush(SimTime now) {
    blocked_ = false;
    while (!output_.empty() && output_.front().notBefore <= now) {
        Chunk& chunk = output_.front();
        while (written_ < chunk.bytes.size()) {
            long sent = KxSendSome(fd_, chunk.bytes.data() + written_, chunk.bytes.size() - written_);
            if (sent < 0) {
                const int error = KxSocketError();
                if (KxInterrupted(error)) continue;
                if (KxWouldBlock(error)) {
                    // The socket is full; written_ keeps the position inside the front chunk, so
                    // the next Flush resumes at the first unsent byte.
                    blocked_ = true;
                    return true;
                }
                return false;
            }
            written_ += static_cast<size_t>(sent);
        }
        // Both flags are copied out because pop_front destroys the chunk they belong to.
        bool close = chunk.closeAfter;
        bool reset = chunk.reset;
        output_.pop_front();
        written_ = 0;
        if (close) {
            // Must happen while the socket is still open, as the destructor closes it later.
            if (reset) ArmReset();
            return false;
        }
    }
    return true;
}

std::optional<SimTime> ClientConnection::NextDue() const {
    if (output_.empty()) return std::nullopt;
    return output_.front().notBefore;
}

void ClientConnection::ArmReset() {
    ArmHardClose(fd_);
}

}  // namespace kxsim
