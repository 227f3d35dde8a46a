#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Tells every blocking call that waits on an engine, all at once, that the
// worker applied another item. The count only grows; a waiter notes it before
// it looks at the store, so an item applied between the look and the wait
// still wakes it. Closed while the engine is not started: a wait then ends at
// once instead of sitting out its limit.
class CReplyNotice {
public:
    using Clock = std::chrono::steady_clock;
    enum Wake { kApplied, kClosed, kTimedOut };

    CReplyNotice() = default;
    CReplyNotice(const CReplyNotice&) = delete;
    CReplyNotice& operator=(const CReplyNotice&) = delete;

    // Items applied so far.
    uint64_t Count();
    // The worker applied an item: the count grows and every waiter wakes.
    void Applied();
    // Start opens, Stop closes; closing wakes every waiter.
    void Open();
    void Close();
    bool IsOpen();

    // Waits until the count is past seen (seen then becomes it), the notice is
    // closed, or until passes. A closed notice answers kClosed at once.
    Wake WaitPast(uint64_t& seen, Clock::time_point until);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;  // m_lock
    uint64_t m_count = 0;               // m_lock
    bool m_open = false;                // m_lock
};
