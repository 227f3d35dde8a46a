#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// One holder at a time, served in the order they asked: a caller that waits
// for its turn is never overtaken by later ones, so the longest wait is the
// turns queued ahead of it, not an unbounded run of luckier threads.
class CTurnQueue {
public:
    using Clock = std::chrono::steady_clock;

    CTurnQueue() = default;
    CTurnQueue(const CTurnQueue&) = delete;
    CTurnQueue& operator=(const CTurnQueue&) = delete;

    // Waits for the turn until deadline; false (and out of the queue) when it
    // did not come by then.
    bool AcquireUntil(Clock::time_point deadline);
    void Release();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;  // m_lock
    bool m_held = false;                // m_lock
    std::deque<uint64_t> m_waiting;     // m_lock: tickets in the order asked
    uint64_t m_nextTicket = 0;          // m_lock
};

// Holds a turn for a scope once acquired.
class CTurnGuard {
public:
    explicit CTurnGuard(CTurnQueue& queue) : m_queue(queue) {}
    ~CTurnGuard() {
        if (m_held) m_queue.Release();
    }
    CTurnGuard(const CTurnGuard&) = delete;
    CTurnGuard& operator=(const CTurnGuard&) = delete;
    bool AcquireUntil(CTurnQueue::Clock::time_point deadline) { return m_held = m_queue.AcquireUntil(deadline); }

private:
    CTurnQueue& m_queue;
    bool m_held = false;
};
