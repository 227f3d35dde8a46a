#include "engine/ReplayFeed.h"

#include <chrono>
#include <mutex>

#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/Reconnector.h"
#include "engine/WorkerProc.h"
#include "store/HistorySettle.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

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

namespace {

// The reload's last query (engine/Reload): once it is answered, so are the others.
constexpr std::string_view kFillsQuery = "ITS|querytrade|";

}  // namespace

void CReplayReload::Logged(CKestrix& engine, const KxLoggedText& kind, std::string_view text) {
    if (kind.direction == KxLoggedText::kNote && text.starts_with(kReconnectAttemptNote)) {
        m_step = kAttempted;
    } else if (m_step == kAttempted && kind.direction == KxLoggedText::kSent && text.starts_with(kFillsQuery)) {
        m_mark = KxReplyMark(CKestrixInternals::Data(engine));
        m_step = kWaiting;
    }
}

void CReplayReload::Applied(CKestrix& engine) {
    if (m_step != kWaiting) return;
    CDataStore& store = CKestrixInternals::Data(engine);
    int answered = 0;
    {
        CLockGuard guard(store.storeLock);
        answered = KxLatestReplySince(store, m_mark, {kReplyFills, kReplyError, kReplyRejectedOrder});
    }
    if (answered == 0) return;
    if (const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(&engine)) KxSettleFromHistory(store, *rows);
    m_step = kIdle;
}
