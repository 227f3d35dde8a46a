#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

int BoundPort(int sock) {
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size);
    return ntohs(addr.sin_port);
}

}  // namespace

LoopbackServer::LoopbackServer() : LoopbackServer(Options{}) {}

LoopbackServer::LoopbackServer(Options options) : m_options(options) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (m_options.receiveBuffer > 0)  // inherited by accepted sockets
        setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &m_options.receiveBuffer, sizeof m_options.receiveBuffer);
    sockaddr_in addr = LoopbackAddress(0);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listener, 8) != 0 ||
        pipe(m_wake) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    m_port = BoundPort(m_listener);
    m_thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
    Wake('q');
    m_thread.join();
    CloseClientSocket(false);
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

void LoopbackServer::Wake(char why) { (void)!write(m_wake[1], &why, 1); }

// Only the server's thread closes the client socket (or the destructor, once
// that thread has ended), so a socket is never read after it is closed.
void LoopbackServer::CloseClientSocket(bool reset) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_client >= 0) {
        if (reset) {
            linger hard{1, 0};  // close with RST instead of FIN
            setsockopt(m_client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(m_client);
        m_client = -1;
    }
    m_drop = kKeep;
    m_changed.notify_all();
}

void LoopbackServer::Run() {
    std::vector<char> buffer(m_options.readChunk > 0 ? m_options.readChunk : 1);
    for (;;) {
        int client;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            client = m_peerClosed ? -1 : m_client;
        }
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}, {client, POLLIN, 0}};
        if (poll(fds, client >= 0 ? 3 : 2, 50) < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) {
            char why = 'q';
            if (read(m_wake[0], &why, 1) != 1 || why == 'q') return;
            Drop pending;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                pending = m_drop;
            }
            if (pending != kKeep) CloseClientSocket(pending == kReset);
            continue;
        }
        if (fds[1].revents & POLLIN) {
            int accepted = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted < 0) continue;
            CloseClientSocket(false);
            std::lock_guard<std::mutex> guard(m_mutex);
            m_client = accepted;
            m_clients++;
            m_peerClosed = false;
            m_received.clear();
            m_changed.notify_all();
            continue;
        }
        if (client < 0 || fds[2].revents == 0) continue;
        ssize_t got = recv(client, buffer.data(), buffer.size(), 0);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (got > 0) {
                m_received.append(buffer.data(), static_cast<size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                m_peerClosed = true;
            }
            m_changed.notify_all();
        }
        if (got > 0 && m_options.readDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.readDelayMs));
    }
}

bool LoopbackServer::WaitForClient(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_clients >= count; });
}

int LoopbackServer::ClientCount() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_clients;
}

bool LoopbackServer::Send(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_client < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t sent = send(m_client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool LoopbackServer::SendPieces(const std::string& bytes, const std::vector<size_t>& cuts, int delayMs) {
    size_t from = 0;
    for (size_t cut : cuts) {
        if (cut <= from || cut >= bytes.size()) continue;
        if (!Send(bytes.substr(from, cut - from))) return false;
        from = cut;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
    return Send(bytes.substr(from));
}

void LoopbackServer::CloseClient() { DropClient(kClose); }

void LoopbackServer::ResetClient() { DropClient(kReset); }

void LoopbackServer::DropClient(Drop how) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_client < 0) return;
    m_drop = how;
    Wake('d');
    m_changed.wait(lock, [&] { return m_drop == kKeep; });
}

std::string LoopbackServer::Received() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_received;
}

bool LoopbackServer::WaitForReceived(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= count; });
}

bool LoopbackServer::WaitForPeerClose(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_peerClosed; });
}

int UnusedLoopbackPort() {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = LoopbackAddress(0);
    bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int port = BoundPort(sock);
    close(sock);  // bound but never listening: the port refuses
    return port;
}
