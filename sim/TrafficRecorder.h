// The traffic recorder: every request line each server received and every reply it sent, kept
// for tests and the control port to inspect. Written on the loop's thread, read on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kxsim {

class TrafficRecorder {
public:
    static constexpr int kServers = 3;

    // Keeps at most `limit` lines (and as many messages) per server, dropping the oldest; 0 keeps
    // everything. A simulator that runs for days sets one.
    explicit TrafficRecorder(size_t limit = 0) : limit_(limit) {}

    void AddReceived(int server, const std::string& line);
    void AddSent(int server, const std::string& bytes);
    std::vector<std::string> Received(int server) const;
    // Sent replies cut into messages (without CR LF).
    std::vector<std::string> Sent(int server) const;
    void Clear();
    // How many kept lines (or sent messages) start with `prefix`, and the latest of them.
    size_t CountReceived(int server, const std::string& prefix, std::string* latest) const;
    size_t CountSent(int server, const std::string& prefix, std::string* latest) const;
    // Waits until a received (or sent) message of `server` satisfies `match`; false on time-out.
    bool WaitReceived(int server, const std::function<bool(const std::string&)>& match,
                      std::chrono::milliseconds timeout, std::string* found) const;
    bool WaitSent(int server, const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
                  std::string* found) const;

private:
    using Lines = std::deque<std::string>;
    void Keep(Lines& lines, std::string line);
    size_t Count(const Lines (&lists)[kServers], int server, const std::string& prefix, std::string* latest) const;
    bool Wait(const Lines (&lists)[kServers], int server, const std::function<bool(const std::string&)>& match,
              std::chrono::milliseconds timeout, std::string* found) const;

    const size_t limit_;
    mutable std::mutex lock_;  // guards the lists
    mutable std::condition_variable changed_;
    Lines received_[kServers];
    Lines sent_[kServers];
};

}  // namespace kxsim
