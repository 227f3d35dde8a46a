/*
 * Tells whether a paged query holds its whole list yet. The constructor turns the reply kind into
 * a family and, for positions, notes the current position id. Progress later compares that note,
 * or counts kept rows against the reply's total, and KxPartialText words the result. If the note
 * were taken after the reply had been published, the changed id would go unseen and the answer
 * would look unfinished.
 */
#include "engine/PagedAnswer.h"

#include <algorithm>
#include <cstdio>

#include "store/ReplyKind.h"
#include "store/StoreCaps.h"

namespace {

// Complete once the rows reach the total, or the cap when the total is above it.
CPagedAnswer::CProgress Counted(int rows, int total) {
    const int cap = KxStoreCaps().pagedRows.load(std::memory_order_relaxed);
    // With a total of 500 and a cap of 200 this completes at 200 rows; a total of 0 completes with
    // none.
    return {rows, total, rows >= std::min(total, cap)};
}

}  // namespace

CPagedAnswer::CPagedAnswer(int replyKind, CDataStore& store, CStoreRows& storeRows) : m_rows(&storeRows) {
    switch (replyKind) {
        case kReplyPosition: {
            m_family = kPositions;
            CLockGuard guard(store.position.lock);
            m_positionId = store.position.id;
            break;
        }
        case kReplyFills: m_family = kFills; break;
        case kReplyHistory: m_family = kHistory; break;
        case kReplyBodData: m_family = kBod; break;
        default: break;
    }
}

CPagedAnswer::CProgress CPagedAnswer::Progress(CDataStore& store) const {
    switch (m_family) {
        case kNone: return {0, 0, true};
        case kPositions: {
            CLockGuard guard(store.position.lock);
            // Before its last page a reply's rows wait apart from the published ones.
            if (store.position.id != m_positionId)
                return {m_rows->positionRows.GetSize(), store.position.rowCount, true};
            // The zero total makes KxPartialText report the last page as missing.
            return {m_rows->positionPending.GetSize(), 0, false};
        }
        case kFills: {
            CLockGuard guard(store.tradeQuery.lock);
            return Counted(m_rows->tradeRows.GetSize(), store.tradeQuery.rowCount);
        }
        case kHistory: {
            // History and beginning-of-day rows share storeLock; rows and total are read under one
            // hold so they match.
            CLockGuard guard(store.storeLock);
            return Counted(m_rows->historyRows.GetSize(), store.orderHistory.rowCount);
        }
        case kBod: {
            CLockGuard guard(store.storeLock);
            return Counted(m_rows->bodRows.GetSize(), store.bodPosition.rowCount);
        }
    }
    return {0, 0, true};
}

void KxPartialText(const CPagedAnswer::CProgress& progress, char* to, int size) {
    if (progress.total > 0)
        std::snprintf(to, static_cast<size_t>(size), "%d of %d rows", progress.rows, progress.total);
    else
        std::snprintf(to, static_cast<size_t>(size), "%d rows, the last page missing", progress.rows);
}
