#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// An event as the engine's threads use it: manual-reset (stays signalled until
// Reset) or auto-reset (one successful wait consumes the signal). A signal given
// before anyone waits is kept, so no wake-up is lost.
class CEvent {
public:
    explicit CEvent(bool manualReset, bool initiallySignalled = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsManualReset() const { return m_manual; }

    // Waits at most timeoutMs (negative: without limit). True when signalled.
    bool Wait(int timeoutMs);

    // Consumes the signal if set (auto-reset) or just reports it (manual-reset).
    bool TryAcquire();

    // The signal as last set or reset, read without the mutex: a hint for a
    // spinning waiter, which still takes the signal with TryAcquire.
    bool SignalledView() const { return m_signalledView.load(std::memory_order_acquire); }

private:
    friend int WaitForEvents(CEvent* const* events, int count, int timeoutMs, int spinMicros);
    struct Waiter;
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);

    std::mutex m_mutex;
    bool m_manual;
    bool m_signalled;
    // m_signalled as last written under m_mutex, for a spinning waiter to
    // look at without taking the mutex; the signal is still taken under it.
    std::atomic<bool> m_signalledView;
    std::vector<Waiter*> m_waiters;
};

// Result of WaitForEvents when the time-out passed first.
constexpr int kWaitTimeout = -1;

// Waits until one of the events is signalled, at most timeoutMs (negative:
// without limit). When several are signalled the earliest in the list wins;
// only that event's signal is consumed. Returns its index or kWaitTimeout.
// Null entries are skipped.
//
// spinMicros > 0: before blocking, polls the events for at most that many
// microseconds (never longer than timeoutMs), so a signal expected shortly is
// taken without the cost of a sleep and a cross-core wake-up. Use it only
// where a signal is due soon: a waiter with nothing in flight should block at
// once.
int WaitForEvents(CEvent* const* events, int count, int timeoutMs, int spinMicros = 0);

// Only the spin of WaitForEvents: polls the events for at most spinMicros
// and returns the earliest signalled one's index (its signal consumed) or
// kWaitTimeout, never blocking. For a caller that holds something for the
// length of the spin only and then blocks with WaitForEvents.
int SpinForEvents(CEvent* const* events, int count, int spinMicros);

using CEventPtr = std::shared_ptr<CEvent>;
