/*
 * Carries events from the threads that notice them to the host's hook, and keeps the reason of
 * each thread's last refused call. Store marks taken before and after an item are compared by
 * KxPostChanges, which queues one event per changed kind; TakeAll empties the queue and Deliver
 * calls the hook. m_callLock is held while the hook runs and m_lock only for short reads and
 * writes, so events can be posted during a hook call.
 */
#include "engine/EventHook.h"

#include <cstdio>
#include <iterator>

#include "engine/ForcedUnwind.h"
#include "engine/Refusal.h"
#include "logging/EventLog.h"
#include "store/ReplyKind.h"

namespace {

thread_local bool t_insideHook = false;
// KxLastRefusal hands out this buffer itself: the next refusal on the same thread overwrites the
// text a caller still points to.
thread_local char t_refusal[160] = "";

// The event kind each reply kind reports (index: reply kind).
constexpr int kEventOfReply[kReplyKindCount] = {
    0,                   // kReplyNone
    kKxEventError,       // kReplyError
    kKxEventSession,     // kReplySession
    kKxEventPositions,   // kReplyPosition
    kKxEventAccount,     // kReplyAccount
    kKxEventHistory,     // kReplyHistory
    kKxEventOther,       // kReplyUpdate
    kKxEventOrders,      // kReplyOrderImage
    kKxEventOther,       // kReplyPassword
    kKxEventOther,       // kReplyCustomQuery
    kKxEventBodData,     // kReplyBodData
    kKxEventFills,       // kReplyFills
    kKxEventOrders,      // kReplyRejectedOrder
    kKxEventOther,       // kReplyCalculation
    kKxEventSession,     // kReplySessionIts
};

constexpr int kItemEventLimit = kKxEventOther + 1;

// Puts back the value it found rather than false, so an inner scope that ends leaves the thread
// marked while an outer one still runs.
class CInsideHook {
public:
    CInsideHook() : m_outer(t_insideHook) { t_insideHook = true; }
    ~CInsideHook() { t_insideHook = m_outer; }
    CInsideHook(const CInsideHook&) = delete;
    CInsideHook& operator=(const CInsideHook&) = delete;

private:
    bool m_outer;
};

}  // namespace

void CEventHookSlot::Set(KxEventHook hook, void* context) {
    std::unique_lock<std::mutex> calls(m_callLock, std::defer_lock);
    // Inside a hook this thread already holds m_callLock through Deliver, and a std::mutex must
    // not be locked twice by one thread.
    if (!t_insideHook) calls.lock();
    std::lock_guard<std::mutex> guard(m_lock);
    m_hook = hook;
    m_context = context;
    m_registered.store(hook != nullptr, std::memory_order_release);
    // Only removal empties the queue: a hook that replaces another still gets the events queued
    // before it.
    if (hook == nullptr) m_queue.clear();
}

bool CEventHookSlot::Post(const KxEvent& event, const char* text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_hook == nullptr) return false;
    if (m_queue.size() >= kQueueLimit) m_queue.pop_front();
    m_queue.push_back(CPendingEvent{event, text != nullptr ? text : ""});
    return true;
}

std::vector<CPendingEvent> CEventHookSlot::TakeAll() {
    std::vector<CPendingEvent> taken;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.empty()) return taken;
    // Filled before the queue is cleared, so a failed allocation leaves the events queued.
    taken.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
    m_queue.clear();
    return taken;
}

KX_CATCHES_FORCED_UNWIND void CEventHookSlot::Deliver(const CPendingEvent& pending) {
    std::lock_guard<std::mutex> calls(m_callLock);
    KxEventHook hook;
    void* context;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hook = m_hook;
        context = m_context;
    }
    // The hook is read at delivery, not when the event was queued, so events already taken are
    // dropped once it is removed.
    if (hook == nullptr) return;
    KxEvent event = pending.event;
    // Points into pending's own string, so the text is good only while pending lives.
    event.text = pending.text.c_str();
    CInsideHook inside;
    try {
        hook(&event, context);
    } KX_LET_FORCED_UNWIND_THROUGH catch (...) {
        KxLogEvent("EventHook: the host's hook threw; the exception was dropped");
    }
}

CStoreMarks KxTakeStoreMarks(CDataStore& store) {
    CStoreMarks marks;
    CLockGuard guard(store.storeLock);
    for (int kind = 0; kind < CAppliedReplies::kKinds; ++kind) marks.lastOfKind[kind] = store.applied.lastOfKind[kind];
    marks.kickOut = store.kickOut;
    return marks;
}

void KxPostChanges(CEventHookSlot& slot, const CStoreMarks& before, const CStoreMarks& after) {
    bool changed[kItemEventLimit] = {};
    for (int kind = kReplyNone + 1; kind < kReplyKindCount; ++kind) {
        // Several reply kinds can share an event kind: if kReplySession and kReplySessionIts both
        // moved, a single kKxEventSession is posted.
        if (after.lastOfKind[kind] != before.lastOfKind[kind]) changed[kEventOfReply[kind]] = true;
    }
    if (after.kickOut != 0 && before.kickOut == 0) changed[kKxEventKickOut] = true;
    for (int kind = kKxEventOrders; kind < kItemEventLimit; ++kind) {
        if (!changed[kind]) continue;
        KxEvent event{};
        event.kind = kind;
        slot.Post(event);
    }
}

bool KxRefusedInsideHook(const char* call, CKestrix* engine) {
    if (!t_insideHook) return false;
    std::snprintf(t_refusal, sizeof t_refusal, "%s refused: called from inside the event hook", call);
    if (engine != nullptr) KxNoteRefusal(*engine, KX_REFUSAL_BUSY);
    KxLogEvent(t_refusal);
    return true;
}

bool KxInsideHook() { return t_insideHook; }

const char* KxLastRefusal() { return t_refusal; }

void KxNoteRefusalText(const char* text) {
    // a longer text is cut to what the buffer holds (the precision says so to the compiler too)
    std::snprintf(t_refusal, sizeof t_refusal, "%.*s", static_cast<int>(sizeof t_refusal - 1), text);
    KxLogEvent(t_refusal);
}

