#pragma once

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

private:
    friend int WaitForEvents(CEvent* const* events, int count, int timeoutMs);
    struct Waiter;
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);

    std::mutex m_mutex;
    bool m_manual;
    bool m_signalled;
    std::vector<Waiter*> m_waiters;
};

// Result of WaitForEvents when the time-out passed first.
constexpr int kWaitTimeout = -1;

// Waits until one of the events is signalled, at most timeoutMs (negative:
// without limit). When several are signalled the earliest in the list wins;
// only that event's signal is consumed. Returns its index or kWaitTimeout.
// Null entries are skipped.
int WaitForEvents(CEvent* const* events, int count, int timeoutMs);

using CEventPtr = std::shared_ptr<CEvent>;
