#include "platform/Event.h"

#include <algorithm>
#include <chrono>

// A thread waiting on one or more events registers one Waiter with each of
// them; Set wakes every registered waiter, which then re-checks its list in
// order. Lock order: an event's m_mutex, then a waiter's mutex.
struct CEvent::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
};

CEvent::CEvent(bool manualReset, bool initiallySignalled)
    : m_manual(manualReset), m_signalled(initiallySignalled), m_signalledView(initiallySignalled) {}

CEvent::~CEvent() = default;

void CEvent::Set() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_signalled = true;
    m_signalledView.store(true, std::memory_order_release);
    for (Waiter* w : m_waiters) {
        {
            std::lock_guard<std::mutex> wg(w->mutex);
            w->woken = true;
        }
        // Notified after its mutex is released, so the woken thread does not
        // at once block on it again; the waiter stays alive meanwhile, as it
        // leaves only through RemoveWaiter, which needs m_mutex held here.
        w->cv.notify_one();
    }
}

void CEvent::Reset() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_signalled = false;
    m_signalledView.store(false, std::memory_order_relaxed);
}

bool CEvent::TryAcquire() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_signalled) return false;
    if (!m_manual) {
        m_signalled = false;
        m_signalledView.store(false, std::memory_order_relaxed);
    }
    return true;
}

void CEvent::AddWaiter(Waiter* waiter) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_waiters.push_back(waiter);
}

void CEvent::RemoveWaiter(Waiter* waiter) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

bool CEvent::Wait(int timeoutMs) {
    CEvent* self = this;
    return WaitForEvents(&self, 1, timeoutMs) == 0;
}

namespace {

using Clock = std::chrono::steady_clock;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The earliest signalled event's index (its signal consumed), or kWaitTimeout.
int FirstSignalled(CEvent* const* events, int count) {
    for (int i = 0; i < count; ++i)
        if (events[i] != nullptr && events[i]->TryAcquire()) return i;
    return kWaitTimeout;
}

// Polls until spinEnd. Bounded: one clock read per round of looks. The
// mutex is taken only once a view shows a signal, so the setter is not
// slowed by the spin.
int SpinUntil(CEvent* const* events, int count, Clock::time_point spinEnd) {
    while (Clock::now() < spinEnd) {
        for (int i = 0; i < count; ++i) {
            if (events[i] == nullptr || !events[i]->SignalledView()) continue;
            const int hit = FirstSignalled(events, count);
            if (hit != kWaitTimeout) return hit;
            break;
        }
        for (int k = 0; k < 16; ++k) CpuRelax();
    }
    return kWaitTimeout;
}

}  // namespace

int SpinForEvents(CEvent* const* events, int count, int spinMicros) {
    const int hit = FirstSignalled(events, count);
    if (hit != kWaitTimeout || spinMicros <= 0) return hit;
    return SpinUntil(events, count, Clock::now() + std::chrono::microseconds(spinMicros));
}

int WaitForEvents(CEvent* const* events, int count, int timeoutMs, int spinMicros) {
    auto firstSignalled = [&] { return FirstSignalled(events, count); };
    int hit = firstSignalled();
    if (hit != kWaitTimeout || timeoutMs == 0) return hit;

    const bool forever = timeoutMs < 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(forever ? 0 : timeoutMs);

    if (spinMicros > 0) {
        Clock::time_point spinEnd = start + std::chrono::microseconds(spinMicros);
        if (!forever && deadline < spinEnd) spinEnd = deadline;
        hit = SpinUntil(events, count, spinEnd);
        if (hit != kWaitTimeout) return hit;
    }

    CEvent::Waiter waiter;
    for (int i = 0; i < count; ++i)
        if (events[i] != nullptr) events[i]->AddWaiter(&waiter);
    for (;;) {
        // Registered before this check: a Set from now on marks the waiter woken.
        hit = firstSignalled();
        if (hit != kWaitTimeout) break;
        std::unique_lock<std::mutex> lock(waiter.mutex);
        if (forever) {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        } else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
            lock.unlock();
            hit = firstSignalled();
            break;
        }
        waiter.woken = false;
    }
    for (int i = 0; i < count; ++i)
        if (events[i] != nullptr) events[i]->RemoveWaiter(&waiter);
    return hit;
}
