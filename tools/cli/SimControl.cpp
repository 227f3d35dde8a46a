/*
 * Exchanges one-line commands and answers with a simulator over a loopback TCP socket. Connect
 * opens the socket and remembers the port; Ask reopens a connection found closed if that is
 * enabled, sends the command and blocks in ReadLine until a whole line is there. Bytes read past
 * that line wait in m_pending for the next call. Nothing marks which answer belongs to which
 * command, so a failure while sending or reading closes the connection rather than leave the two
 * out of step.
 */
#include "tools/cli/SimControl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Far above what a command takes (a restart answers before it waits).
constexpr int kAnswerTimeoutMs = 10000;
// The simulator answers with at most one line of this size.
constexpr size_t kLongestAnswer = 1 << 20;
// Between attempts to connect again.
constexpr int kReconnectStepMs = 50;

}  // namespace

SimControl::~SimControl() { Close(); }

// m_port is kept, so Reopen still knows where to connect. m_pending is emptied because its bytes
// belong to the old connection.
void SimControl::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
}

bool SimControl::Connect(int port, std::string& error) {
    Close();
    m_port = port;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "no simulator control port at 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno) +
                " (start one with kestrix-sim --control " + std::to_string(port) + ")";
        Close();
        return false;
    }
    return true;
}

bool SimControl::Refused(const std::string& answer) { return answer.rfind("error", 0) == 0; }

bool SimControl::FoundClosed() {
    if (m_fd < 0) return true;
    pollfd ready{m_fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return false;  // nothing to read: still open
    if ((ready.revents & (POLLERR | POLLHUP)) == 0) {
        char byte;
        // Readable can mean data or the end of the stream. Peeking at one byte tells them apart
        // without consuming it: 0 is the end, a byte means the connection still has something to
        // give.
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) return false;
    }
    Close();
    return true;
}

bool SimControl::Reopen(std::string& error) {
    // True here does not promise a connection: with reconnecting off, Ask itself checks m_fd
    // afterwards.
    if (m_reconnectMs <= 0 || m_port == 0 || !FoundClosed()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_reconnectMs);
    for (;;) {
        if (Connect(m_port, error)) {
            ++m_reconnects;
            return true;
        }
        // Tested after the attempt, so at least one is made however short the time. With 5000 ms
        // and steps of 50 ms, refusals that come at once allow about 100 tries.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kReconnectStepMs));
    }
}

bool SimControl::Ask(const std::string& command, std::string& answer, std::string& error) {
    // A line break inside the command would make it several commands, and the extra answers would
    // be read as replies to later ones.
    if (command.find_first_of("\r\n") != std::string::npos) {
        error = "a control command is one line";
        return false;
    }
    if (!Reopen(error)) return false;
    if (m_fd < 0) {
        error = "not connected to the simulator's control port";
        return false;
    }
    std::string line = command + "\n";
    // send may take only part of the line, so the loop goes on from what was taken. MSG_NOSIGNAL
    // turns a closed peer into an error return where SIGPIPE could end the process.
    for (size_t sent = 0; sent < line.size();) {
        ssize_t n = ::send(m_fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("the simulator's control port closed: ") + std::strerror(errno);
            Close();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    if (!ReadLine(answer, error)) return false;
    // The simulator closes the connection after its answer to quit: the next
    // command, when it may connect again, need not find that out by failing.
    if (m_reconnectMs > 0 && command.substr(0, command.find(' ')) == "quit" && !Refused(answer)) Close();
    return true;
}

bool SimControl::ReadLine(std::string& line, std::string& error) {
    for (;;) {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        if (m_pending.size() > kLongestAnswer) {
            error = "the simulator's answer has no line end";
            Close();
            return false;
        }
        pollfd ready{m_fd, POLLIN, 0};
        // The limit restarts with each wait, so it bounds the silence between pieces and not the
        // whole answer.
        int polled = ::poll(&ready, 1, kAnswerTimeoutMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            error = "the simulator gave no answer in " + std::to_string(kAnswerTimeoutMs / 1000) + " s";
            Close();  // a late answer would be taken for the next command's
            return false;
        }
        char buffer[4096];
        ssize_t n = polled < 0 ? -1 : ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "the simulator closed its control connection";
            Close();
            return false;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}
