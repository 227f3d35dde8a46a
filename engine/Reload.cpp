#include "engine/Reload.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/PagedAnswer.h"
#include "engine/ReplyWait.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"
#include "store/HistorySettle.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNoDataCode = 130;

// The request kinds (tag 9) an error answering each query carries.
constexpr const char* kOrdersKind = "QUERYSUBORDER";
constexpr const char* kPositionsKind = "POSITION";
constexpr const char* kAccountKind = "QUERYACCOUNT";
constexpr const char* kHistoryKind = "HISTORY";
constexpr const char* kFillsKind = "QUERYTRADE";

// The store as it was before the queries went out.
struct CBefore {
    CBefore(CDataStore& store, CStoreRows& rows)
        : positions(kReplyPosition, store, rows), fills(kReplyFills, store, rows), history(kReplyHistory, store, rows) {
        CLockGuard guard(store.storeLock);
        mark = KxReplyMark(store);
    }
    CPagedAnswer positions;
    CPagedAnswer fills;
    CPagedAnswer history;
    uint64_t mark = 0;
};

bool AppliedSince(CDataStore& store, uint64_t mark, int kind) {
    CLockGuard guard(store.storeLock);
    return KxLatestReplySince(store, mark, {kind}) != 0;
}

// Each query's own answer: data (complete) or an error to its kind.
class CAnswers {
public:
    CAnswers(CDataStore& store, CReloadWatch& watch, const CBefore& before)
        : m_store(store), m_watch(watch), m_before(before) {}

    bool Errored(const char* kind) { return m_watch.ErrorCodeFor(kind) >= 0; }

    // Each until its last page (CPagedAnswer).
    bool Positions() { return Errored(kPositionsKind) || m_before.positions.Complete(m_store); }
    bool Fills() { return Errored(kFillsKind) || Paged(kReplyFills, m_before.fills); }
    bool History() { return Errored(kHistoryKind) || Paged(kReplyHistory, m_before.history); }
    bool Account() { return Errored(kAccountKind) || AppliedSince(m_store, m_before.mark, kReplyAccount); }

    // The first query answered by an error other than "no data", or null.
    const char* Refused() {
        for (const char* kind : {kOrdersKind, kPositionsKind, kAccountKind, kHistoryKind, kFillsKind}) {
            const int code = m_watch.ErrorCodeFor(kind);
            if (code >= 0 && code != kNoDataCode) return kind;
        }
        return nullptr;
    }

private:
    bool Paged(int kind, const CPagedAnswer& pages) {
        return AppliedSince(m_store, m_before.mark, kind) && pages.Complete(m_store);
    }

    CDataStore& m_store;
    CReloadWatch& m_watch;
    const CBefore& m_before;
};

// Ends collecting on every way out but the one that judges.
class CCollecting {
public:
    explicit CCollecting(CReloadWatch& watch) : m_watch(watch) { m_watch.Begin(); }
    ~CCollecting() {
        if (!m_judged) m_watch.Abandon();
    }
    CCollecting(const CCollecting&) = delete;
    CCollecting& operator=(const CCollecting&) = delete;
    int Judge(const std::vector<CString>& live) {
        m_judged = true;
        return m_watch.End(live);
    }

private:
    CReloadWatch& m_watch;
    bool m_judged = false;
};

KxReloadEnd Run(CKestrix& engine, CEngineContext& context, const char* account, uint64_t dropsAtLogin,
                CReloadCounts& counts) {
    const auto dropped = [&] { return context.drops.load() != dropsAtLogin; };
    if (dropped()) return KxReloadEnd::kDropped;
    // The reload's replies name no request either: it takes the outcome
    // calls' turn, so none of them takes its rows for an answer, nor it theirs.
    CTurnGuard turn(context.outcomeTurn);
    if (!turn.AcquireUntil(KxDeadlineFrom(engine, Clock::now()))) return KxReloadEnd::kBusy;
    if (dropped()) return KxReloadEnd::kDropped;

    const CString accountNo = account != nullptr ? account : "";
    CAction_QuerySubOrder orders;
    orders.m_account = accountNo;
    CAction_QueryPosition positions;
    positions.m_account = accountNo;
    CAction_QueryAccount summary;
    summary.m_account = accountNo;
    CAction_QueryHistory history;
    history.m_account = accountNo;
    CAction_QueryTrade fills;
    fills.m_account = accountNo;

    CDataStore& store = CKestrixInternals::Data(engine);
    CCollecting collecting(context.reloadWatch);
    const CBefore before(store, context.storeRows);
    // In this order: the positions' answer follows the working orders',
    // the history's the account's (the server answers in order).
    CAction* sent[] = {&orders, &positions, &summary, &history, &fills};
    for (CAction* query : sent) {
        if (engine.DoAction(*query) != 1) return dropped() ? KxReloadEnd::kDropped : KxReloadEnd::kNoAnswer;
    }
    CAnswers answers(store, context.reloadWatch, before);
    using Test = bool (CAnswers::*)();
    for (Test answered : {&CAnswers::Positions, &CAnswers::Account, &CAnswers::History, &CAnswers::Fills}) {
        const KxWaitEnd end =
            KxWaitUntil(engine, &context, KxDeadlineFrom(engine, Clock::now()),
                        [&](CDataStore&) { return dropped() || (answers.*answered)() || answers.Refused() != nullptr; });
        if (dropped()) return KxReloadEnd::kDropped;
        if (const char* kind = answers.Refused()) {
            char line[128];
            std::snprintf(line, sizeof line, "Reconnect: the server refused the reload's %s query", kind);
            KxLogEvent(line);
            return KxReloadEnd::kRefused;
        }
        if (end != KxWaitEnd::kArrived) return KxReloadEnd::kNoAnswer;
    }
    KxSettleFromHistory(store, context.storeRows, &counts.dropped);
    const std::vector<CString> live = KxLiveOrderNumbers(store, context.storeRows);
    counts.live = static_cast<int>(live.size());
    counts.unconfirmed = collecting.Judge(live);
    // A drop while the rows were settled: what was read may be cut short.
    return dropped() ? KxReloadEnd::kDropped : KxReloadEnd::kDone;
}

}  // namespace

KxReloadEnd KxReload(CKestrix& engine, const char* account, uint64_t dropsAtLogin, CReloadCounts& counts) {
    counts = CReloadCounts{};
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return KxReloadEnd::kNoAnswer;
    return Run(engine, *context, account, dropsAtLogin, counts);
}

const char* KxReloadEndWords(KxReloadEnd end) {
    switch (end) {
        case KxReloadEnd::kDone:
            return "reloaded";
        case KxReloadEnd::kDropped:
            return "a connection dropped during the reload";
        case KxReloadEnd::kNoAnswer:
            return "a reload query went unanswered";
        case KxReloadEnd::kRefused:
            return "the server refused a reload query";
        case KxReloadEnd::kBusy:
            return "another blocking call held the engine's turn";
    }
    return "";
}

int KxReconcile(CKestrix& engine, const char* account, int* dropped) {
    if (dropped != nullptr) *dropped = 0;
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return -1;
    CReloadCounts counts;
    const KxReloadEnd end = KxReload(engine, account, context->drops.load(), counts);
    if (dropped != nullptr) *dropped = counts.dropped;
    return end == KxReloadEnd::kDone ? counts.live : -1;
}
