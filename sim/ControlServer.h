// The control port: a listener on 127.0.0.1 for controllers that send one command per line and
// get one answer line per command. It runs inside the simulator's event loop, which polls its
// descriptors with the servers' and hands it their results; each command is applied whole on the
// loop's thread. At most kMaxControllers controllers at once: a further one is told so and closed.
// After Listen, everything here runs on the loop's thread only, so nothing needs a lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/ControlConnection.h"
#include "sim/SimSocket.h"

namespace kxsim {

// Runs one command line and gives its answer ("" = no answer); sets `close` to end the connection
// after the answer.
using ControlHandler = std::function<std::string(const std::string& line, bool& close)>;

class ControlServer {
public:
    static constexpr size_t kMaxControllers = 8;

    ControlServer(ControlHandler handler, std::function<void(const std::string&)> trace)
        : handler_(std::move(handler)), trace_(std::move(trace)) {}
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    bool Listen(int port, std::string& error);
    int Port() const { return port_; }
    // Appends the descriptors to poll; Serve then reads their results in the same order.
    void Collect(std::vector<SimPollEntry>& fds);
    void Serve(const SimPollEntry* results);

private:
    void Accept();
    // Runs the lines of one controller; false when its connection is to be closed.
    bool RunLines(ControlConnection& conn, const std::vector<std::string>& lines);
    void Drop(int id);
    void Trace(const std::string& text) const {
        if (trace_) trace_(text);
    }

    ControlHandler handler_;
    std::function<void(const std::string&)> trace_;
    SimSocket listener_ = kNoSocket;
    int port_ = 0;
    std::map<int, std::unique_ptr<ControlConnection>> conns_;
    int nextId_ = 1;
    std::vector<int> polled_;  // connection ids in the order Collect gave their descriptors
};

}  // namespace kxsim
