// One controller's connection to the control port: it cuts what arrives into command lines (each
// ended by "\n", a "\r" before it dropped) and writes the one-line answers. A line may not grow
// past kMaxLine bytes, and answers a controller leaves unread may not pile up past kMaxPending.
#pragma once

#include <string>
#include <vector>

#include "sim/SimSocket.h"

namespace kxsim {

class ControlConnection {
public:
    static constexpr size_t kMaxLine = 65536;
    static constexpr size_t kMaxPending = 1 << 20;

    enum class ReadResult { kOpen, kClosed, kTooLong };

    explicit ControlConnection(SimSocket fd) : fd_(fd) {}
    ~ControlConnection();
    ControlConnection(const ControlConnection&) = delete;
    ControlConnection& operator=(const ControlConnection&) = delete;

    SimSocket Fd() const { return fd_; }
    // Appends the complete lines received. kClosed when the peer closed or the socket failed (a
    // line it had not finished is dropped); kTooLong when a line passed kMaxLine (the lines before
    // it are still given).
    ReadResult Read(std::vector<std::string>& lines);
    // Queues one answer line; "\n" is added.
    void Answer(const std::string& line);
    // Writes what the socket takes; false when it failed or too much is left unread.
    bool Flush();
    bool Pending() const { return written_ < output_.size(); }

private:
    SimSocket fd_;
    std::string input_;
    std::string output_;
    size_t written_ = 0;
};

}  // namespace kxsim
