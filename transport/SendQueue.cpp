#include "transport/SendQueue.h"

#include <cerrno>

#include "platform/Socket.h"

namespace {

// Writes data as far as the socket takes it now, never waiting: the bytes
// written. error gets a failure other than would-block (0 when none).
size_t SendAvailable(KxSocketHandle socket, const char* data, size_t length, int& error) {
    size_t done = 0;
    while (done < length) {
        const long sent = KxSendNow(socket, data + done, length - done);
        if (sent < 0) {
            const int failure = KxSocketError();
            if (KxInterrupted(failure)) continue;
            if (!KxWouldBlock(failure)) error = failure;
            break;
        }
        if (sent == 0) break;
        done += static_cast<size_t>(sent);
    }
    return done;
}

}  // namespace

bool CSendQueue::Push(const char* data, size_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    return PushLocked(data, length);
}

bool CSendQueue::PushLocked(const char* data, size_t length) {
    if (length == 0) return true;
    if (m_unsent + length > kMaxUnsent) return false;
    if (m_unsent == 0) m_lastProgress = Clock::now();
    m_chunks.emplace_back(data, length);
    m_unsent += length;
    return true;
}

bool CSendQueue::Send(KxSocketHandle socket, const char* data, size_t length, int& error) {
    std::lock_guard<std::mutex> guard(m_lock);
    error = 0;
    if (!m_chunks.empty() || length == 0) {
        if (!PushLocked(data, length)) return false;
        error = FlushLocked(socket);
        return true;
    }
    if (length > kMaxUnsent) return false;
    const size_t done = SendAvailable(socket, data, length, error);
    if (done < length) {
        // The rest waits, as a pushed chunk would (after a failure too, as
        // Flush leaves it). Should the copy fail, part of the text is out
        // already: the connection cannot go on, and says so by the error.
        try {
            m_chunks.emplace_back(data + done, length - done);
        } catch (...) {
            if (error == 0) error = ENOMEM;
            return true;
        }
        if (m_unsent == 0) m_lastProgress = Clock::now();
        m_unsent += length - done;
    }
    if (done > 0) Wrote(0);
    return true;
}

void CSendQueue::Wrote(size_t bytes) {
    m_unsent -= bytes;
    m_lastProgress = Clock::now();
    if (m_unsent <= kMaxUnsent / 2) m_stallReported = false;
}

int CSendQueue::Flush(KxSocketHandle socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    return FlushLocked(socket);
}

int CSendQueue::FlushLocked(KxSocketHandle socket) {
    while (!m_chunks.empty()) {
        const std::string& chunk = m_chunks.front();
        int error = 0;
        const size_t sent = SendAvailable(socket, chunk.data() + m_written, chunk.size() - m_written, error);
        m_written += sent;
        if (sent > 0) Wrote(sent);
        if (m_written < chunk.size()) return error;  // the socket took no more now, or failed
        m_chunks.pop_front();
        m_written = 0;
    }
    return 0;
}

bool CSendQueue::TakeStallReport() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stallReported) return false;
    m_stallReported = true;
    return true;
}

size_t CSendQueue::Unsent() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unsent;
}

long long CSendQueue::StalledMs() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_unsent == 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastProgress).count();
}
