// One accepted client socket: it collects the request lines that arrive (each ended by "\n") and
// writes queued chunks, each in its own write, no earlier than its send time. In cipher mode a
// channel stands between the socket and the lines: each decrypted message is one request line,
// and replies are sealed before they are queued.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/CipherChannel.h"
#include "sim/FaultPlan.h"
#include "sim/SimSocket.h"

namespace kxsim {

class ClientConnection {
public:
    static constexpr size_t kMaxLine = 65536;

    // `channel` is null in plain mode.
    ClientConnection(SimSocket fd, int server, std::unique_ptr<CipherChannel> channel = nullptr)
        : fd_(fd), server_(server), channel_(std::move(channel)) {}
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    SimSocket Fd() const { return fd_; }
    int Server() const { return server_; }
    // Appends the complete lines received (without "\n" and a trailing "\r"); false when the
    // peer closed, the socket failed, a line grew past kMaxLine or the cipher session failed.
    // Bytes the cipher session answers with (its handshake) are queued to go out at once.
    bool Read(std::vector<std::string>& lines);
    // The bytes to write for `replies`: the replies themselves in plain mode, or one sealed
    // message per reply in cipher mode. False when the cipher session refused them.
    bool Seal(const std::string& replies, std::string& wire);
    // Why the cipher session failed ("" when it did not).
    const std::string& Failure() const { return failure_; }
    void Queue(std::vector<Chunk> chunks);
    // Writes the chunks that are due; false when the connection is to be closed now.
    bool Flush(SimTime now);
    // The send time of the first queued chunk, if any.
    std::optional<SimTime> NextDue() const;
    bool Blocked() const { return blocked_; }
    // Makes the coming close a TCP reset.
    void ArmReset();

private:
    SimSocket fd_;
    int server_;
    std::unique_ptr<CipherChannel> channel_;
    std::string failure_;
    std::string input_;
    std::deque<Chunk> output_;
    size_t written_ = 0;  // bytes of the first chunk already sent
    bool blocked_ = false;
};

}  // namespace kxsim
