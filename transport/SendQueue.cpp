#include "transport/SendQueue.h"

#include "platform/Socket.h"

bool CSendQueue::Push(const char* data, size_t length) {
    if (length == 0) return true;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_unsent + length > kMaxUnsent) return false;
    if (m_unsent == 0) m_lastProgress = Clock::now();
    m_chunks.emplace_back(data, length);
    m_unsent += length;
    return true;
}

int CSendQueue::Flush(KxSocketHandle socket) {
    std::lock_guard<std::mutex> guard(m_lock);
    while (!m_chunks.empty()) {
        const std::string& chunk = m_chunks.front();
        const long sent = KxSendNow(socket, chunk.data() + m_written, chunk.size() - m_written);
        if (sent < 0) {
            const int error = KxSocketError();
            if (KxInterrupted(error)) continue;
            return KxWouldBlock(error) ? 0 : error;
        }
        m_written += static_cast<size_t>(sent);
        m_unsent -= static_cast<size_t>(sent);
        if (sent > 0) {
            m_lastProgress = Clock::now();
            if (m_unsent <= kMaxUnsent / 2) m_stallReported = false;
        }
        if (m_written == chunk.size()) {
            m_chunks.pop_front();
            m_written = 0;
        } else if (sent == 0) {
            return 0;
        }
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
