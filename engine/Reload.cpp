#include "engine/Reload.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/ReloadAnswers.h"
#include "engine/ReplyWait.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"
#include "store/HistorySettle.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    // Drops told before the login may be taken by the worker after it: only a later one counts.
    const auto dropped = [&] { return context.drops.load() > dropsAtLogin; };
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
    const CReloadBefore before(store, context.storeRows);
    // In this order: the positions' answer follows the working orders',
    // the history's the account's (the server answers in order).
    CAction* sent[] = {&orders, &positions, &summary, &history, &fills};
    for (CAction* query : sent) {
        // Not through DoAction: the account query goes to ITS, whether or not curr is online.
        if (KxSendNow(engine, &context, *query, KxCurrCheck::kNone) != 1)
            return dropped() ? KxReloadEnd::kDropped : KxReloadEnd::kNoAnswer;
    }
    CReloadAnswers answers(store, context.reloadWatch, before);
    using Test = bool (CReloadAnswers::*)();
    for (Test answered : {&CReloadAnswers::Positions, &CReloadAnswers::Account, &CReloadAnswers::History,
                         &CReloadAnswers::Fills}) {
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
    answers.Settle(context.storeRows, &counts.dropped);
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
