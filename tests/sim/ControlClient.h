// A controller for tests: a loopback connection to a simulator's control port that sends command
// lines and reads the one-line answers (each ended by "\n"). Every wait is bounded.
#pragma once

#include <optional>
#include <string>

class ControlClient {
public:
    explicit ControlClient(int port);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // Sends bytes as they are; false when the connection refused them.
    bool Send(const std::string& bytes);
    // The next answer line, without "\n"; nothing on time-out or close.
    std::optional<std::string> ReadLine(int timeoutMs = 5000);
    // Sends one command and reads its answer ("<no answer>" when none came).
    std::string Ask(const std::string& command, int timeoutMs = 5000);
    // True when the simulator closed the connection within the time.
    bool WaitClosed(int timeoutMs = 5000);
    void Close();

private:
    bool Fill(int timeoutMs);
    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};
