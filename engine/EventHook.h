#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kestrix/DataStore.h"
#include "kestrix/Events.h"

// The host's event hook of one engine and the events waiting for the worker
// to deliver them. Every event reaches the hook on the worker thread, inside
// its gate (so never after the engine is gone) and with no other engine lock
// held.

// One event as it waits in the queue (text kept by value).
class CKestrix;

struct CPendingEvent {
    KxEvent event{};
    std::string text;
};

// Where an engine's hook and its queued events live (in its context).
class CEventHookSlot {
public:
    // Registers hook (null: none) with its context. Once it returns the
    // hook it replaced is never called again (it waits for a call under way),
    // unless it is called from inside that hook.
    void Set(KxEventHook hook, void* context);
    // Whether a hook is registered, read without the lock: the worker asks
    // for every item it applies.
    bool Registered() const { return m_registered.load(std::memory_order_acquire); }

    // Queues an event for the worker; the oldest are dropped past kQueueLimit
    // (a worker that is not running must not let it grow). False: no hook.
    bool Post(const KxEvent& event, const char* text = "");
    // Takes every queued event, oldest first. Allocates nothing when none
    // is queued: the worker asks after every wake-up.
    std::vector<CPendingEvent> TakeAll();

    // Calls the hook with event, marking this thread as inside the hook while
    // it runs. Call with no engine lock held.
    void Deliver(const CPendingEvent& pending);

    static constexpr size_t kQueueLimit = 4096;

private:
    // Held while the hook runs (taken before m_lock), so Set can wait for a call under way.
    std::mutex m_callLock;
    std::mutex m_lock;  // guards everything below, never held while the hook runs
    KxEventHook m_hook = nullptr;
    std::atomic<bool> m_registered{false};  // m_hook != null; written under m_lock with m_hook
    void* m_context = nullptr;
    std::deque<CPendingEvent> m_queue;
};

// What changed in the store while one item was applied, as event kinds.
struct CStoreMarks {
    uint64_t lastOfKind[CAppliedReplies::kKinds] = {};
    int kickOut = 0;
};
CStoreMarks KxTakeStoreMarks(CDataStore& store);
// Events for what differs between before and after, one per event kind, in
// the order of the event kinds.
void KxPostChanges(CEventHookSlot& slot, const CStoreMarks& before, const CStoreMarks& after);

// True (and the reason noted for GetRefusalReason, and logged) when this
// thread is inside an event hook: call names the refused call. engine, when
// given (the calls that send), also has the refusal noted as its latest
// (KX_REFUSAL_BUSY, as the outcome gives it), so GetLastRefusal agrees.
bool KxRefusedInsideHook(const char* call, CKestrix* engine = nullptr);
// Whether this thread is running an event hook now.
bool KxInsideHook();
// The reason the last refused call on this thread was refused ("" if none).
const char* KxLastRefusal();
// Makes text (cut to fit) the reason GetRefusalReason gives on this thread, and logs it.
void KxNoteRefusalText(const char* text);
