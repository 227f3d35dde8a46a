#include "engine/ReplayFeed.h"

#include <chrono>
#include <mutex>

#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/Reconnector.h"
#include "engine/ReloadAnswers.h"
#include "engine/WorkerProc.h"
#include "store/HistorySettle.h"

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

// The reload's first query (engine/Reload): it begins once it is sent.
constexpr std::string_view kOrdersQuery = "ITS|querysuborder|";

enum class KxAttemptNote { kNone, kAttempt, kEnded };

// "Reconnect: attempt N" begins an attempt; "Reconnect: attempt N ..." (not
// reconciled) ends it.
KxAttemptNote AttemptNote(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const std::string_view note = kReconnectAttemptNote;
    if (!text.starts_with(note) || !text.substr(note.size()).starts_with(' ')) return KxAttemptNote::kNone;
    std::string_view rest = text.substr(note.size() + 1);
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return KxAttemptNote::kNone;
    return digits == rest.size() ? KxAttemptNote::kAttempt : KxAttemptNote::kEnded;
}

}  // namespace

CReplayReload::~CReplayReload() { Abandon(); }

void CReplayReload::Abandon() {
    if (m_step == kWaiting && m_context) m_context->reloadWatch.Abandon();
    m_before.reset();
    m_context.reset();
    m_step = kIdle;
}

void CReplayReload::Logged(CKestrix& engine, const KxLoggedText& kind, std::string_view text) {
    if (kind.direction == KxLoggedText::kNote) {
        const KxAttemptNote note = AttemptNote(text);
        if (note == KxAttemptNote::kNone) return;
        Abandon();
        if (note == KxAttemptNote::kAttempt) m_step = kAttempted;
    } else if (m_step == kAttempted && kind.direction == KxLoggedText::kSent && text.starts_with(kOrdersQuery)) {
        m_context = g_engineContexts.Find(&engine);
        if (!m_context) return Abandon();
        // As the live reload: collecting first, then the store as it was before the queries.
        m_context->reloadWatch.Begin();
        m_before.emplace(CKestrixInternals::Data(engine), m_context->storeRows);
        m_step = kWaiting;
    }
}

void CReplayReload::Applied(CKestrix& engine) {
    if (m_step != kWaiting) return;
    CDataStore& store = CKestrixInternals::Data(engine);
    CReloadAnswers answers(store, m_context->reloadWatch, *m_before);
    if (answers.Refused() != nullptr) return Abandon();  // the live reload settled nothing either
    if (!answers.All()) return;
    answers.Settle(m_context->storeRows);
    m_context->reloadWatch.End(KxLiveOrderNumbers(store, m_context->storeRows));
    m_before.reset();
    m_context.reset();
    m_step = kIdle;
}
