#include "engine/WorkerProc.h"

#include "engine/ConnectionReasons.h"
#include "engine/EngineContext.h"
#include "engine/ForcedUnwind.h"
#include "engine/KestrixInternals.h"
#include "engine/ProtocolHandler.h"
#include "platform/SpinBudget.h"
#include "engine/TestQueue.h"
#include "logging/EventLog.h"
#include "platform/ConnectionState.h"
#include "store/DataStoreReset.h"

namespace {

constexpr int kRefreshIntervalMs = 3000;
constexpr int kStopRounds = 5;
constexpr int kStopRoundMs = 1000;

// While a blocking call waits, its answer is due shortly: the worker looks
// for it this long before it sleeps, which saves the wake-up across cores.
// Never while no call waits, nor while no CPU is free for it (CSpinSlot).
constexpr int kReplyDueSpinMicros = 80;

// The state of the worker running on this thread (null on every other
// thread). Host code runs on a worker only inside its hook, so only inside
// the gate.
thread_local CWorkerState* t_ownWorker = nullptr;

class COwnWorker {
public:
    explicit COwnWorker(CWorkerState& state) { t_ownWorker = &state; }
    ~COwnWorker() { t_ownWorker = nullptr; }
    COwnWorker(const COwnWorker&) = delete;
    COwnWorker& operator=(const COwnWorker&) = delete;
};

enum WaitSlot { kStopSlot = 0, kLineSlot = 1, kCurrLineSlot = 2, kSlotCount = 3 };

void DeliverTaken(CEngineContext& context);

// The wait-list index of the event that ended the wait, or kWaitTimeout after
// the refresh interval. The spin slot is held for the spin only, never
// through the sleep behind it.
int WaitForWork(CEngineContext& context, CEvent* const* waitList) {
    if (context.replyWaits.load() > 0) {
        CSpinSlot slot;
        if (slot.Held()) {
            const int hit = SpinForEvents(waitList, kSlotCount, kReplyDueSpinMicros);
            if (hit != kWaitTimeout) return hit;
        }
    }
    return WaitForEvents(waitList, kSlotCount, kRefreshIntervalMs);
}

// Online when SSM and then ITS are online, else offline. False: cut off.
bool RefreshNetStatus(CKestrix& engine, CWorkerState& state) {
    std::lock_guard<std::mutex> gate(state.gate);
    if (!state.engineReachable) return false;
    const bool online =
        CKestrixInternals::SsmAndItsOnline(engine);
    CKestrixInternals::Data(engine).netStatus = online ? kNetOnline : kNetOffline;
    return true;
}

// Dispatches queued items until the queue is empty (then resets lineEvent)
// or the stop flag is set (then the items stay queued). Parsing runs with no
// queue lock held. False: cut off.
bool DrainQueue(CKestrix& engine, CEngineContext& context, CWorkerState& state, CProtocolHandler& handler,
                CEvent& lineEvent, CEvent* dispatchEvent) {
    for (;;) {
        // The gate before the item is taken: a worker cut off (a new one serves
        // the engine now) leaves every item queued for the new one, in order.
        std::lock_guard<std::mutex> gate(state.gate);
        if (!state.engineReachable) return false;
        CString item;
        {
            CLockGuard guard(context.queueLock);
            if (context.stopFlag.load() != 0) return true;
            if (context.inboundQueue.empty()) {
                // Connections append and signal under queueLock: nothing can
                // arrive between this check and the reset.
                lineEvent.Reset();
                return true;
            }
            item = std::move(context.inboundQueue.front());
            context.inboundQueue.pop_front();
        }
        CDataStore& store = CKestrixInternals::Data(engine);
        KxCleanErrorFields(store);  // one item's error never survives into the next
        if (!context.events.Registered()) {
            handler.Dispatch(item, store, context.storeRows, dispatchEvent);
            context.replyNotice.Applied();  // every waiting call looks, not only the one the event wakes
            continue;
        }
        const CStoreMarks before = KxTakeStoreMarks(store);
        handler.Dispatch(item, store, context.storeRows, dispatchEvent);
        context.replyNotice.Applied();
        KxPostChanges(context.events, before, KxTakeStoreMarks(store));
        DeliverTaken(context);
    }
}

// Connection changes become events; a drop wakes blocking calls (they get
// no answer) and starts reconnecting when the policy is on.
void TakeConnectionNotes(CEngineContext& context, CEvent* dispatchEvent) {
    std::vector<CEngineContext::CConnectionNote> notes;  // allocated only when there are some
    {
        CLockGuard guard(context.queueLock);
        notes.assign(context.connectionNotes.begin(), context.connectionNotes.end());
        context.connectionNotes.clear();
    }
    for (const CEngineContext::CConnectionNote& note : notes) {
        KxEvent event{};
        event.kind = kKxEventConnection;
        event.connection = note.connectionId;
        event.state = note.state;
        event.reason = KxReasonOfCause(static_cast<KxConnectionCause>(note.cause));
        context.events.Post(event);
        if (!note.IsDrop() || !context.reconnector.Enabled()) continue;
        const int waiting = context.replyWaits.load();
        context.reconnector.Trigger(note.dropNo);  // counts the drop in context.drops
        if (waiting > 0) {
            KxEvent unknown{};
            unknown.kind = kKxEventUnknownUntilReconciled;
            unknown.count = waiting;
            context.events.Post(unknown);
        }
        if (dispatchEvent != nullptr) dispatchEvent->Set();
        context.replyNotice.Applied();  // waiting calls look again and find the drop
    }
}

// Hands every queued event to the hook; the caller holds the gate.
void DeliverTaken(CEngineContext& context) {
    for (const CPendingEvent& pending : context.events.TakeAll()) context.events.Deliver(pending);
}

// False: cut off.
bool DeliverEvents(CEngineContext& context, CWorkerState& state) {
    const std::vector<CPendingEvent> pending = context.events.TakeAll();
    if (pending.empty()) return true;
    std::lock_guard<std::mutex> gate(state.gate);
    if (!state.engineReachable) return false;
    for (const CPendingEvent& event : pending) context.events.Deliver(event);
    return true;
}

}  // namespace

void CWorkerState::CutOff() {
    std::lock_guard<std::mutex> guard(gate);
    engineReachable = false;
}

int WorkerProc(CKestrix* engine, CWorkerState& state) {
    const COwnWorker own(state);
    CEngineContextPtr context = g_engineContexts.Find(engine);
    if (!context) return 0;
    CEventPtr events[kSlotCount];
    CEventPtr dispatchEvent;
    {
        CLockGuard guard(context->queueLock);
        events[kStopSlot] = context->hStopEvent;
        events[kLineSlot] = context->hLineEvent;
        events[kCurrLineSlot] = context->hCurrLineEvent;
        dispatchEvent = context->hDispatchEvent;
    }
    if (!events[kStopSlot]) return 0;  // stopped before this thread got going
    CEvent* waitList[kSlotCount] = {events[kStopSlot].get(), events[kLineSlot].get(), events[kCurrLineSlot].get()};

    std::vector<std::unique_ptr<CReplyParser>> extraParsers = KxMakeExtraParsers();
    CProtocolHandler handler;
    for (auto it = extraParsers.rbegin(); it != extraParsers.rend(); ++it) handler.m_registry.RegisterFirst(it->get());

    for (;;) {
        // Earliest signalled wins, so stop comes before any line.
        const int hit = WaitForWork(*context, waitList);
        if (!RefreshNetStatus(*engine, state)) return 0;
        if (hit == kStopSlot) return 0;
        if (hit == kLineSlot || hit == kCurrLineSlot) {
            if (!DrainQueue(*engine, *context, state, handler, *waitList[hit], dispatchEvent.get())) return 0;
        }
        TakeConnectionNotes(*context, dispatchEvent.get());
        if (!DeliverEvents(*context, state)) return 0;
    }
}

namespace {

// The worker thread's body: done is set on every way out, also when the
// thread is ended inside the host's hook.
KX_CATCHES_FORCED_UNWIND void RunWorker(CKestrix* engine, CWorkerState& state) {
    struct CSetDone {
        CEvent& done;
        ~CSetDone() { done.Set(); }
    } setDone{*state.done};
    try {
        WorkerProc(engine, state);
    } KX_LET_FORCED_UNWIND_THROUGH catch (...) {
        KxLogEvent("WorkerProc: ended by an unexpected failure");
    }
}

}  // namespace

CWorkerHandle* KxStartWorker(CKestrix* engine) {
    try {
        auto handle = std::make_unique<CWorkerHandle>();
        handle->state = std::make_shared<CWorkerState>();
        // The thread holds its own reference to the shared state.
        handle->thread = std::thread([engine, state = handle->state] { RunWorker(engine, *state); });
        return handle.release();
    } catch (...) {
        return nullptr;
    }
}

void KxStopWorker(CWorkerHandle*& handle, CEngineContext& context) {
    if (handle == nullptr) return;
    if (handle->state.get() == t_ownWorker) {
        // Inside the hook on this very thread: the gate is ours already.
        handle->state->engineReachable = false;
        handle->thread.detach();
        delete handle;
        handle = nullptr;
        return;
    }
    bool ended = false;
    for (int round = 0; round < kStopRounds && !ended; ++round) ended = handle->state->done->Wait(kStopRoundMs);
    if (ended) {
        handle->thread.join();
    } else {
        handle->thread.detach();
        CLockGuard guard(context.contextLock);
        context.abandonedWorkers.push_back(handle->state);
    }
    delete handle;
    handle = nullptr;
}

void KxCutOffAbandonedWorkers(CEngineContext& context) {
    std::vector<std::shared_ptr<CWorkerState>> workers;
    {
        CLockGuard guard(context.contextLock);
        workers.swap(context.abandonedWorkers);
    }
    for (const std::shared_ptr<CWorkerState>& worker : workers) worker->CutOff();
}
