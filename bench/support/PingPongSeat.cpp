/*
 * Passes each request through a loopback socket pair and three threads before the caller is
 * released. Serve answers on the server end, Receive counts the replies on the client end, and
 * Work moves that count from the queue lock to the done lock, where Call waits. Running totals are
 * handed on rather than messages or flags, so a wake-up that comes early or covers several replies
 * loses nothing.
 */
#include "bench/support/PingPongSeat.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::seconds kReplyLimit{5};

void NoDelay(int fd) {
    int one = 1;
    // Without this, a small send could be held back until earlier data is acknowledged, and that
    // delay would be measured.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A connected loopback pair (client, server), both -1 on failure.
void Connect(int& client, int& server) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The listen backlog completes the connect before anyone accepts, so one thread can make
        // both ends.
        if (client >= 0 && connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listener);
    // A half-made pair is closed and both ends reset, so Ready answers for the two together.
    if (client < 0 || server < 0) {
        if (client >= 0) close(client);
        client = server = -1;
        return;
    }
    NoDelay(client);
    NoDelay(server);
}

}  // namespace

CPingPongSeat::CPingPongSeat(std::string request, std::string reply)
    : m_request(std::move(request)), m_reply(std::move(reply)) {
    Connect(m_client, m_server);
    // No threads start without a pair, and the destructor returns early on the same test, because
    // joining a thread that never started throws.
    if (!Ready()) return;
    m_serverThread = std::thread([this] { Serve(); });
    m_receiveThread = std::thread([this] { Receive(); });
    m_workerThread = std::thread([this] { Work(); });
}

CPingPongSeat::~CPingPongSeat() {
    if (!Ready()) return;
    // Ends both recv loops. Receive then sets m_closed, which ends Work, so all three joins
    // return.
    shutdown(m_client, SHUT_RDWR);
    shutdown(m_server, SHUT_RDWR);
    m_serverThread.join();
    m_receiveThread.join();
    m_workerThread.join();
    close(m_client);
    close(m_server);
}

// One reply per line received.
void CPingPongSeat::Serve() {
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(m_server, buf, sizeof buf, 0);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] == '\n' && !SendAll(m_server, m_reply)) return;
    }
}

// Each line feed ends a reply: it is queued for the worker.
void CPingPongSeat::Receive() {
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(m_client, buf, sizeof buf, 0);
        if (n <= 0) break;
        // A reply split over two reads is counted once, when its line feed arrives.
        const auto lines = static_cast<uint64_t>(std::count(buf, buf + n, '\n'));
        if (lines == 0) continue;
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_received += lines;
        m_queued.notify_one();
    }
    // Changed under the lock so the worker cannot miss it between testing its condition and going
    // to sleep.
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_closed = true;
    m_queued.notify_one();
}

void CPingPongSeat::Work() {
    uint64_t taken = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            m_queued.wait(lock, [&] { return m_received > taken || m_closed; });
            // Reached with nothing new only after the close, so replies counted before it are
            // still passed on. If taken is 3 and m_received is 5, one pass hands on both.
            if (m_received == taken) return;
            taken = m_received;
        }
        // The queue lock is already released here, so the two locks are never held together.
        std::lock_guard<std::mutex> guard(m_doneLock);
        m_dispatched = taken;
        m_done.notify_all();
    }
}

bool CPingPongSeat::Call() {
    if (!Ready() || !SendAll(m_client, m_request)) return false;
    // Totals keep a late reply from answering the wrong call: if call 3 times out and its reply
    // comes later, m_dispatched becomes 3, while call 4 still waits for 4.
    ++m_sent;
    std::unique_lock<std::mutex> lock(m_doneLock);
    return m_done.wait_for(lock, kReplyLimit, [&] { return m_dispatched >= m_sent; });
}
