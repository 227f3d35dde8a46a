/*
 * Serves one current client from a single thread that polls a wake channel, the listener and the
 * client socket. Test threads read the shared state under m_mutex and wait on m_changed. To end a
 * client they leave a request in m_drop and wake the thread, which closes the socket and signals
 * back. A newly accepted client replaces the current one and clears the received bytes.
 */
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <stdexcept>

LoopbackServer::LoopbackServer() : LoopbackServer(Options{}) {}

LoopbackServer::LoopbackServer(Options options) : m_options(options) {
    m_listener = ListenLoopback(m_options.receiveBuffer, m_port);  // the buffer size is inherited by accepted sockets
    if (m_listener == kNoSocket || !m_wake.Ready()) throw std::runtime_error("loopback server: cannot listen");
    m_thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
    // The thread must end before the sockets are closed, since it polls both of them.
    Wake('q');
    m_thread.join();
    CloseClientSocket(false);
    KxCloseSocket(m_listener);
}

void LoopbackServer::Wake(char why) { m_wake.Wake(why); }

// Only the server's thread closes the client socket (or the destructor, once
// that thread has ended), so a socket is never read after it is closed.
void LoopbackServer::CloseClientSocket(bool reset) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_client != kNoSocket) {
        if (reset) ResetOnClose(m_client);  // close with RST instead of FIN
        KxCloseSocket(m_client);
        m_client = kNoSocket;
    }
    // Set even when there was no socket to close, because DropClient waits for exactly this value.
    m_drop = kKeep;
    m_changed.notify_all();
}

void LoopbackServer::Run() {
    std::vector<char> buffer(m_options.readChunk > 0 ? m_options.readChunk : 1);
    for (;;) {
        KxSocketHandle client;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // A socket whose peer has closed keeps polling as readable and would make this loop
            // spin, so it is left out of the poll. It stays open, and can still be closed or reset
            // on request.
            client = m_peerClosed ? kNoSocket : m_client;
        }
        TestPollEntry fds[3] = {{m_wake.ReadEnd(), POLLIN, 0}, {m_listener, POLLIN, 0}, {client, POLLIN, 0}};
        if (PollSockets(fds, client != kNoSocket ? 3 : 2, 50) < 0 && !KxInterrupted(KxSocketError())) return;
        if (fds[0].revents != 0) {
            char why = 'q';
            if (!m_wake.Take(why) || why == 'q') return;
            Drop pending;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                pending = m_drop;
            }
            // The request may already be settled: accepting a new client closes the old one and
            // sets m_drop back to kKeep. The late wake-up must then do nothing, or it would close
            // the new client.
            if (pending != kKeep) CloseClientSocket(pending == kReset);
            // Polls afresh, since the client listed in fds may just have been closed.
            continue;
        }
        if (fds[1].revents & POLLIN) {
            KxSocketHandle accepted = AcceptClient(m_listener);
            if (accepted == kNoSocket) continue;
            CloseClientSocket(false);
            std::lock_guard<std::mutex> guard(m_mutex);
            m_client = accepted;
            m_clients++;
            m_peerClosed = false;
            m_received.clear();
            m_changed.notify_all();
            continue;
        }
        if (client == kNoSocket || fds[2].revents == 0) continue;
        long got = KxReceiveSome(client, buffer.data(), buffer.size());
        int error = got < 0 ? KxSocketError() : 0;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (got > 0) {
                m_received.append(buffer.data(), static_cast<size_t>(got));
            } else if (got == 0 || (!KxInterrupted(error) && !KxWouldBlock(error))) {
                m_peerClosed = true;
            }
            m_changed.notify_all();
        }
        // Sleeps with the lock released, so tests can still query the server. A drop request or
        // the destructor has to wait until the pause ends.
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
    std::unique_lock<std::mutex> lock(m_mutex);
    // A client's connect can complete before this side has accepted it.
    if (!m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_client != kNoSocket; })) return false;
    // The lock is held for the whole send, so the server's thread can't close the socket midway;
    // it can't record incoming bytes meanwhile either.
    return SendAllBytes(m_client, bytes);
}

bool LoopbackServer::SendPieces(const std::string& bytes, const std::vector<size_t>& cuts, int delayMs) {
    size_t from = 0;
    for (size_t cut : cuts) {
        // Skips cuts at 0, out of order or at or past the end, which would give no valid piece.
        // Cuts {3, 9} of 12 bytes send 3, 6 and 3 bytes.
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
    if (m_client == kNoSocket) return;
    m_drop = how;
    Wake('d');
    // Makes the call synchronous: the old socket is closed by the time it returns. The wait
    // releases the mutex, which the server's thread needs for closing.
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
    if (!KxSocketsReady()) return 0;
    KxSocketHandle sock = KxOpenTcpSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port left at 0 in the address lets the system pick a free one.
    bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int port = BoundPort(sock);
    KxCloseSocket(sock);  // bound but never listening: the port refuses
    return port;
}
