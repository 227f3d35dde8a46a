#include "engine/ReplyWait.h"

#include <atomic>
#include <chrono>

#include "engine/EngineContext.h"
#include "engine/Globals.h"
#include "engine/KestrixInternals.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMs = 3500;  // fixed; the engine's time limit does not change it

// Counts this wait in the context's replyWaits for as long as it lasts, on
// every way out, so the worker never goes on spinning for a wait that ended.
class CReplyWaitMark {
public:
    explicit CReplyWaitMark(CEngineContext& context) : m_context(context) { m_context.replyWaits.fetch_add(1); }
    ~CReplyWaitMark() { m_context.replyWaits.fetch_sub(1); }
    CReplyWaitMark(const CReplyWaitMark&) = delete;
    CReplyWaitMark& operator=(const CReplyWaitMark&) = delete;

private:
    CEngineContext& m_context;
};

enum WaitSlot { kDispatchSlot = 0, kStopSlot = 1, kSlotCount = 2 };

bool ReplyArrived(CDataStore& store, int code, uint64_t since) {
    CLockGuard guard(store.storeLock);
    g_lastDataId = store.dataId;  // process-wide record only; no wait depends on it
    return KxLatestReplySince(store, since, {code, kReplyError, kReplyRejectedOrder}) != 0;
}

}  // namespace

int KxWaitForReply(CKestrix& engine, int code, uint64_t since) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return 1;
    CEventPtr dispatchEvent;
    CEventPtr stopEvent;
    {
        CLockGuard guard(context->queueLock);
        dispatchEvent = context->hDispatchEvent;
        stopEvent = context->hStopEvent;
    }
    if (!dispatchEvent) return 1;  // never started or stopped: nothing will ever be dispatched

    // The limit is an unsigned number of milliseconds, as the tick difference it stands for.
    const uint32_t limitMs = static_cast<uint32_t>(std::atomic_ref<int>(CKestrixInternals::TimeOut(engine)).load());
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    CDataStore& store = CKestrixInternals::Data(engine);
    // Dispatch first: when both are set, a last item is looked at before the stop.
    CEvent* const waitList[kSlotCount] = {dispatchEvent.get(), stopEvent.get()};
    CReplyWaitMark mark(*context);
    for (;;) {
        // No spin here: the answer takes the whole round trip, longer than a
        // spin worth its CPU; the worker's spin shortens the last hops instead.
        const int hit = WaitForEvents(waitList, kSlotCount, kSliceMs);
        // Looked at after every wake: a signal taken by another wait on this
        // engine costs at most a slice, never the reply.
        if (ReplyArrived(store, code, since)) return 0;
        if (hit == kStopSlot) return 1;  // the worker is ending; nothing more will be applied
        // The limit is looked at after a quiet slice and also after every
        // unrelated item: a server that keeps talking must not hold the host
        // thread past its limit while the awaited reply never comes.
        const bool late = Clock::now() >= deadline;
        if (late || (hit == kWaitTimeout && context->stopFlag.load() != 0)) return 1;
    }
}

int CKestrix::WaitForData(int code) { return KxWaitForReply(*this, code, KxReplyMark(m_data)); }
