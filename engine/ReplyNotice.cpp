/*
 * Counts applied items under one mutex and wakes all waiters, which compare the count with the one
 * they last saw. Notifying follows the unlock, so a woken thread need not block on the notifier's
 * lock.
 */
#include "engine/ReplyNotice.h"

uint64_t CReplyNotice::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

void CReplyNotice::Applied() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
    }
    m_changed.notify_all();
}

void CReplyNotice::Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
}

void CReplyNotice::Close() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = false;
    }
    m_changed.notify_all();
}

CReplyNotice::Wake CReplyNotice::WaitPast(uint64_t& seen, Clock::time_point until) {
    std::unique_lock<std::mutex> guard(m_lock);
    const bool woken = m_changed.wait_until(guard, until, [&] { return !m_open || m_count != seen; });
    // Tested first, so closed wins even when the count moved too; seen then stays unchanged.
    if (!m_open) return kClosed;
    if (!woken) return kTimedOut;
    seen = m_count;
    return kApplied;
}

bool CReplyNotice::IsOpen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open;
}
