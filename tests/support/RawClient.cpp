/*
 * Drives one loopback connection for a test: bytes go out as given, and what comes in gathers in
 * one buffer shared by the reading calls. Fill does the receiving and records the end of the
 * connection, while its callers loop on it against a steady-clock deadline. Read leaves bytes
 * beyond the messages it returns for the next call, but ReadChunks discards them, so the order of
 * these calls matters.
 */
#include "RawClient.h"

#include <chrono>

#include "tests/support/LoopbackConnect.h"

namespace {

#if defined(_WIN32)
constexpr int kConnectionReset = WSAECONNRESET;
#else
constexpr int kConnectionReset = ECONNRESET;
#endif

}  // namespace

RawClient::RawClient(int port) : fd_(ConnectLoopback(port)) {}

RawClient::~RawClient() {
    if (fd_ != kNoSocket) KxCloseSocket(fd_);
}

void RawClient::Send(const std::string& bytes) {
    if (fd_ != kNoSocket) (void)KxSendSome(fd_, bytes.data(), bytes.size());
}

bool RawClient::Fill(int timeoutMs) {
    if (fd_ == kNoSocket || closed_) return false;
    short revents = 0;
    if (KxWaitSocket(fd_, POLLIN, timeoutMs, revents) <= 0) return false;
    char chunk[65536];
    long got = KxReceiveSome(fd_, chunk, sizeof chunk);
    // Without a positive count the connection is closed for good. A wait that expired or failed
    // returned earlier with closed_ still false, which is how callers tell the two apart.
    if (got <= 0) {
        closed_ = true;
        reset_ = got < 0 && KxSocketError() == kConnectionReset;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
}

std::vector<std::string> RawClient::Read(size_t count, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> messages;
    while (true) {
        size_t end;
        // Serves buffered lines before receiving: "a\r\nb" yields "a" and keeps "b" until its CR
        // LF arrives.
        while (messages.size() < count && (end = buffer_.find("\r\n")) != std::string::npos) {
            messages.push_back(buffer_.substr(0, end));
            buffer_.erase(0, end + 2);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (messages.size() >= count || left.count() <= 0) return messages;
        if (!Fill(static_cast<int>(left.count())) && closed_) return messages;
    }
}

std::vector<std::string> RawClient::ReadChunks(size_t bytes, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> chunks;
    size_t total = 0;
    while (total < bytes) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Emptied before each receive so that the buffer then holds exactly one chunk.
        buffer_.clear();
        if (!Fill(static_cast<int>(left.count()))) {
            if (closed_) break;
            continue;
        }
        total += buffer_.size();
        chunks.push_back(buffer_);
    }
    buffer_.clear();
    return chunks;
}

bool RawClient::WaitClosed(int timeoutMs, bool* reset) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The result is not needed because the loop tests closed_; data arriving meanwhile stays
        // buffered for Read.
        Fill(static_cast<int>(left.count()));
    }
    if (reset) *reset = reset_;
    return closed_;
}
