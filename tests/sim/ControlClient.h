// A controller for tests: a loopback connection to a simulator's control port that sends command
// lines and reads the one-line answers (each ended by "\n"). Every wait is bounded.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/RawClient.h"

class ControlClient {
public:
    explicit ControlClient(int port) : socket_(std::make_unique<RawClient>(port)) {}

    bool Connected() const { return socket_ && socket_->Connected(); }
    // Sends bytes as they are.
    void Send(const std::string& bytes) {
        if (socket_) socket_->Send(bytes);
    }
    // The next answer line, without "\n"; nothing on time-out or close.
    std::optional<std::string> ReadLine(int timeoutMs = 5000);
    // Sends one command and reads its answer ("<no answer>" when none came).
    std::string Ask(const std::string& command, int timeoutMs = 5000);
    // True when the simulator closed the connection within the time.
    bool WaitClosed(int timeoutMs = 5000) { return socket_ && socket_->WaitClosed(timeoutMs); }
    void Close() { socket_.reset(); }

private:
    std::unique_ptr<RawClient> socket_;
    std::string buffer_;
};
