// One accepted client socket: it collects the request lines that arrive (each ended by "\n") and
// writes queued chunks, each in its own write, no earlier than its send time.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/FaultPlan.h"

namespace kxsim {

class ClientConnection {
public:
    static constexpr size_t kMaxLine = 65536;

    ClientConnection(int fd, int server) : fd_(fd), server_(server) {}
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    int Fd() const { return fd_; }
    int Server() const { return server_; }
    // Appends the complete lines received (without "\n" and a trailing "\r"); false when the
    // peer closed, the socket failed or a line grew past kMaxLine.
    bool Read(std::vector<std::string>& lines);
    void Queue(std::vector<Chunk> chunks);
    // Writes the chunks that are due; false when the connection is to be closed now.
    bool Flush(SimTime now);
    // The send time of the first queued chunk, if any.
    std::optional<SimTime> NextDue() const;
    bool Blocked() const { return blocked_; }
    // Makes the coming close a TCP reset.
    void ArmReset();

private:
    int fd_;
    int server_;
    std::string input_;
    std::deque<Chunk> output_;
    size_t written_ = 0;  // bytes of the first chunk already sent
    bool blocked_ = false;
};

}  // namespace kxsim
