/*
 * Decides from the store and the reload watch when each reload query has its answer, then has the
 * store settled. CReloadBefore captures the starting point that arriving data is measured against.
 * Settle still reads the watch's errors, so it has to run before collecting ends, which wipes
 * them.
 */
#include "engine/ReloadAnswers.h"

#include "store/DataStoreReset.h"
#include "store/HistorySettle.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

constexpr int kNoDataCode = 130;


}  // namespace

CReloadBefore::CReloadBefore(CDataStore& store, CStoreRows& rows)
    : positions(kReplyPosition, store, rows), fills(kReplyFills, store, rows), history(kReplyHistory, store, rows) {
    CLockGuard guard(store.storeLock);
    mark = KxReplyMark(store);
}

bool CReloadAnswers::Positions() { return Errored(kPositionsKind) || m_before.positions.Complete(m_store); }

bool CReloadAnswers::Fills() { return Errored(kFillsKind) || Paged(kReplyFills, m_before.fills); }

bool CReloadAnswers::History() { return Errored(kHistoryKind) || Paged(kReplyHistory, m_before.history); }

bool CReloadAnswers::Account() { return Errored(kAccountKind) || AppliedSince(kReplyAccount); }

const char* CReloadAnswers::Refused() {
    for (const char* kind : {kOrdersKind, kPositionsKind, kAccountKind, kHistoryKind, kFillsKind}) {
        const int code = m_watch.ErrorCodeFor(kind);
        // No error (-1) and 130 both pass; a code of 0 or 5, say, makes its query the refused one.
        if (code >= 0 && code != kNoDataCode) return kind;
    }
    return nullptr;
}

bool CReloadAnswers::AppliedSince(int kind) {
    CLockGuard guard(m_store.storeLock);
    return KxLatestReplySince(m_store, m_before.mark, {kind}) != 0;
}

void CReloadAnswers::Settle(CStoreRows& rows, int* dropped) {
    if (m_watch.ErrorCodeFor(kFillsKind) == kNoDataCode) KxEmptyFills(m_store, rows);
    KxSettleFromHistory(m_store, rows, dropped);
}
