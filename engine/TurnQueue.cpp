#include "engine/TurnQueue.h"

#include <algorithm>

bool CTurnQueue::AcquireUntil(Clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(m_lock);
    // The queue must be empty too: after a Release the turn is free but already owed to the front
    // waiter.
    if (!m_held && m_waiting.empty()) {
        m_held = true;
        return true;
    }
    const uint64_t ticket = m_nextTicket++;
    m_waiting.push_back(ticket);
    const bool served =
        m_changed.wait_until(guard, deadline, [&] { return !m_held && m_waiting.front() == ticket; });
    if (!served) {
        // A ticket can time out anywhere in the line, not just at the front, so it is searched
        // for.
        m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
        guard.unlock();
        m_changed.notify_all();  // the next in line may now be first
        return false;
    }
    m_waiting.pop_front();
    m_held = true;
    return true;
}

void CTurnQueue::Release() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_held = false;
    }
    // Wakes all, since a single wake-up could reach a waiter that is not first and leave the turn
    // idle.
    m_changed.notify_all();
}
