#include "engine/ReplayFeed.h"

#include <chrono>
#include <mutex>

#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/WorkerProc.h"

bool KxFeedRecorded(CKestrix& engine, int connectionId, const CString& item, int timeoutMs) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    CWorkerHandle* worker = CKestrixInternals::Worker(engine);
    if (!context || worker == nullptr || !context->replyNotice.IsOpen()) return false;
    const std::shared_ptr<CWorkerState> state = worker->state;
    uint64_t seen = context->replyNotice.Count();
    const uint64_t before = seen;
    KxQueueReceivedItem(&engine, connectionId, item);
    const auto until = CReplyNotice::Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen == before) {
        if (context->replyNotice.WaitPast(seen, until) != CReplyNotice::kApplied) return false;
    }
    // The worker holds its gate from the dispatch until the item's events are
    // delivered: once the gate is free again, they have been.
    std::lock_guard<std::mutex> gate(state->gate);
    return state->engineReachable;
}
