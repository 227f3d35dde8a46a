// The traffic recorder: every request line each server received and every reply it sent, kept
// for tests and the control port to inspect. Written on the loop's thread, read on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kxsim {

class TrafficRecorder {
public:
    static constexpr int kServers = 3;

    void AddReceived(int server, const std::string& line);
    void AddSent(int server, const std::string& bytes);
    std::vector<std::string> Received(int server) const;
    // Sent replies cut into messages (without CR LF).
    std::vector<std::string> Sent(int server) const;
    void Clear();
    // Waits until a received (or sent) message of `server` satisfies `match`; false on time-out.
    bool WaitReceived(int server, const std::function<bool(const std::string&)>& match,
                      std::chrono::milliseconds timeout, std::string* found) const;
    bool WaitSent(int server, const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
                  std::string* found) const;

private:
    bool Wait(const std::vector<std::string> (&lists)[kServers], int server,
              const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
              std::string* found) const;

    mutable std::mutex lock_;  // guards the lists
    mutable std::condition_variable changed_;
    std::vector<std::string> received_[kServers];
    std::vector<std::string> sent_[kServers];
};

}  // namespace kxsim
