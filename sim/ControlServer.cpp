/*
 * Each poll round takes two calls: Collect appends the listener and then the connections, and
 * Serve reads the results by position, accepts newcomers, runs the lines read and flushes the
 * answers. polled_ carries the connection ids between the two, so Serve needs the results of the
 * latest Collect, starting at the listener's entry. A connection is dropped when it closes, sends
 * too long a line, the handler asks for it or a flush fails.
 */
#include "sim/ControlServer.h"

#include "sim/LoopbackListener.h"

namespace kxsim {
namespace {

// A blank line or a comment is no command.
bool IsCommand(const std::string& line) {
    // A line "  # note" gives first = 2 and is a comment; a line of blanks gives npos.
    size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

}  // namespace

ControlServer::~ControlServer() {
    conns_.clear();
    if (listener_ != kNoSocket) KxCloseSocket(listener_);
}

bool ControlServer::Listen(int port, std::string& error) {
    std::string reason;
    listener_ = ListenLoopback(port, port_, reason);
    if (listener_ == kNoSocket)
        error = "cannot listen for control on 127.0.0.1:" + std::to_string(port) + ": " + reason;
    return listener_ != kNoSocket;
}

void ControlServer::Collect(std::vector<SimPollEntry>& fds) {
    fds.push_back({listener_, POLLIN, 0});
    polled_.clear();
    for (const auto& [id, conn] : conns_) {
        // POLLOUT is asked for only while answer bytes wait; an idle socket is nearly always
        // writable and would end every poll at once.
        fds.push_back({conn->Fd(), static_cast<short>(POLLIN | (conn->Pending() ? POLLOUT : 0)), 0});
        polled_.push_back(id);
    }
}

void ControlServer::Serve(const SimPollEntry* results) {
    // Connections accepted here are not in polled_, so their first read comes in the next round.
    if (results[0].revents & POLLIN) Accept();
    for (size_t i = 0; i < polled_.size(); ++i) {
        auto it = conns_.find(polled_[i]);
        if (it == conns_.end()) continue;
        ControlConnection& conn = *it->second;
        bool keep = true;
        if (results[1 + i].revents & (POLLIN | POLLHUP | POLLERR)) {
            std::vector<std::string> lines;
            ControlConnection::ReadResult result = conn.Read(lines);
            // RunLines stands first in the condition, so complete lines that came before an
            // overlong one still run.
            keep = RunLines(conn, lines) && result == ControlConnection::ReadResult::kOpen;
            if (result == ControlConnection::ReadResult::kTooLong) {
                conn.Answer("error line too long (at most " + std::to_string(ControlConnection::kMaxLine) + " bytes)");
                Trace("control connection " + std::to_string(polled_[i]) + ": line too long");
            }
        }
        // The flush comes before the drop, which gives a last answer its chance to leave.
        if (!conn.Flush() || !keep) Drop(polled_[i]);
    }
}

bool ControlServer::RunLines(ControlConnection& conn, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!IsCommand(line)) continue;
        bool close = false;
        std::string answer;
        try {
            answer = handler_(line, close);
        } catch (const std::exception& failure) {
            // A throwing handler costs only its own command: the controller gets an error line and
            // the next line runs.
            answer = std::string("error ") + failure.what();
        }
        if (!answer.empty()) conn.Answer(answer);
        if (close) return false;
    }
    return true;
}

void ControlServer::Accept() {
    while (true) {
        SimSocket fd = AcceptSocket(listener_);
        if (fd == kNoSocket) return;
        auto conn = std::make_unique<ControlConnection>(fd);
        // The socket is already owned by conn, so a refused one is closed by the destructor on
        // continue, after its error line was flushed.
        if (conns_.size() >= kMaxControllers) {
            conn->Answer("error too many controllers (at most " + std::to_string(kMaxControllers) + ")");
            conn->Flush();
            Trace("control refused a connection: too many");
            continue;
        }
        int id = nextId_++;
        conns_[id] = std::move(conn);
        Trace("control connection " + std::to_string(id) + " opened");
    }
}

void ControlServer::Drop(int id) {
    if (conns_.erase(id) != 0) Trace("control connection " + std::to_string(id) + " closed");
}

}  // namespace kxsim
