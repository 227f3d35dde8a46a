/*
 * Runs two loopback listeners, each with an accept thread that starts one serving thread per
 * connection. A serving thread answers line feeds with a fixed reply, while PushToIts writes from
 * the caller's thread to the first ITS connection. The sockets and threads are listed under
 * m_lock, and the destructor uses those lists to wake, join and close everything in that order.
 */
#include "bench/support/LoopbackBroker.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/support/BenchMessages.h"

namespace {

int Listen(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port stays zero, so the system picks a free one, and getsockname reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end
        // the process. A send may take only part of the bytes, hence the loop.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

CLoopbackBroker::CLoopbackBroker(std::string itsReply) : m_itsReply(std::move(itsReply)) {
    m_ssmListener = Listen(m_ssmPort);
    m_itsListener = Listen(m_itsPort);
    if (!Listening()) return;
    // The first accept thread may add a serving thread to m_threads before the second one is
    // stored here.
    std::lock_guard<std::mutex> guard(m_lock);
    m_threads.emplace_back([this] { Accept(m_ssmListener, false); });
    m_threads.emplace_back([this] { Accept(m_itsListener, true); });
}

CLoopbackBroker::~CLoopbackBroker() {
    // Set before the lock is taken: a connection registered earlier is shut down from m_sockets
    // below, and one registered later sees the flag in Accept and is shut down there.
    m_stopping = true;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Wakes the accept threads' polls at once.
        if (m_ssmListener >= 0) shutdown(m_ssmListener, SHUT_RDWR);
        if (m_itsListener >= 0) shutdown(m_itsListener, SHUT_RDWR);
        for (int fd : m_sockets) shutdown(fd, SHUT_RDWR);
        // Joining is done without the lock, since an accept thread may need it to finish
        // registering a connection. A serving thread added then lands in the emptied m_threads and
        // is joined by the second loop.
        threads.swap(m_threads);
    }
    for (std::thread& t : threads) t.join();
    // Serving threads started while joining: none, the accept threads have ended.
    for (std::thread& t : m_threads) t.join();
    // Closed only after the joins, so that no thread can use a descriptor number the system has
    // given out again.
    for (int fd : m_sockets) close(fd);
    if (m_ssmListener >= 0) close(m_ssmListener);
    if (m_itsListener >= 0) close(m_itsListener);
}

// The destructor's shutdown of the listener wakes the poll; the time-out
// is only a fallback. Never a periodic wake-up: 64 brokers' accept threads
// polling every few milliseconds would take CPU from the calls measured.
void CLoopbackBroker::Accept(int listener, bool its) {
    while (!m_stopping) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0 || m_stopping) continue;
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> guard(m_lock);
        m_sockets.push_back(fd);
        // Later ITS connections are served too, but pushes stay with the first.
        if (its && m_itsSocket < 0) m_itsSocket = fd;
        if (m_stopping) shutdown(fd, SHUT_RDWR);
        m_threads.emplace_back([this, fd, its] { Serve(fd, its); });
    }
}

// One reply per received line.
void CLoopbackBroker::Serve(int fd, bool its) {
    // The ITS reply is sent exactly as given, so its line end must be part of it.
    const std::string reply = its ? m_itsReply : std::string(KxBenchMessage(kBenchSessionReply)) + "\r\n";
    char buf[4096];
    while (!m_stopping) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        // Two line feeds in one read give two replies; a line split over two reads gives one.
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] == '\n' && !SendAll(fd, reply.data(), reply.size())) return;
    }
}

bool CLoopbackBroker::PushToIts(const std::vector<std::string>& chunks) {
    int fd;
    {
        // Held only to read the descriptor, so a blocking send does not stop new connections from
        // being registered.
        std::lock_guard<std::mutex> guard(m_lock);
        fd = m_itsSocket;
    }
    if (fd < 0) return false;
    for (const std::string& chunk : chunks)
        if (!SendAll(fd, chunk.data(), chunk.size())) return false;
    return true;
}
