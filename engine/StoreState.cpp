/*
 * Sets the row caps and reports which of them an engine's store has reached. The setters touch
 * nothing of the engine they are called on. A state is put together family by family, each
 * measured under its own lock and released before the next, so it is not a snapshot of one moment.
 */
#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"

#include "store/StoreCaps.h"

namespace {

// Whether a family's rows, read under its lock, are at cap.
template <class Rows>
bool AtCap(CRecursiveLock& lock, const Rows& rows, int cap) {
    CLockGuard guard(lock);
    // Reaching the cap is enough: with a cap of 100, the 100th row sets the flag.
    return rows.GetSize() >= cap;
}

// GetStoreState's flags for the store data and its rows.
int StateOf(CDataStore& data, CStoreRows& rows) {
    // Each cap is loaded once, so a change made meanwhile cannot split one test across two limits.
    const int orderCap = KxStoreCaps().orders.load();
    const int rowCap = KxStoreCaps().pagedRows.load();
    const int keyedCap = KxStoreCaps().keyedRows.load();
    int state = 0;
    if (AtCap(data.order.lock, rows.orderRows, orderCap)) state |= CKestrix::kStoreOrderCapReached;
    if (AtCap(data.position.lock, rows.positionPending, rowCap) || AtCap(data.tradeQuery.lock, rows.tradeRows, rowCap) ||
        AtCap(data.storeLock, rows.historyRows, rowCap) || AtCap(data.storeLock, rows.bodRows, rowCap))
        state |= CKestrix::kStoreRowCapReached;
    if (AtCap(data.accountInfo.lock, rows.currencies, keyedCap) || AtCap(data.storeLock, data.updateList, keyedCap) ||
        AtCap(data.storeLock, data.ratioMap, keyedCap))
        state |= CKestrix::kStoreKeyedCapReached;
    return state;
}

}  // namespace

int CKestrix::SetStoreCaps(int maxOrders, int maxPagedRows) {
    // Both values are checked before either is stored: (500, 0) returns 0 and leaves the order cap
    // as it was.
    if (maxOrders < 1 || maxPagedRows < 1) return 0;
    KxStoreCaps().orders.store(maxOrders);
    KxStoreCaps().pagedRows.store(maxPagedRows);
    return 1;
}

int CKestrix::SetKeyedRowCap(int maxRows) {
    if (maxRows < 1) return 0;
    KxStoreCaps().keyedRows.store(maxRows);
    return 1;
}

int CKestrix::GetStoreState() {
    const CEngineContextPtr context = g_engineContexts.Find(this);
    // Without a context the answer is 0, the same as when no cap is reached.
    return context ? StateOf(m_data, context->storeRows) : 0;
}

int CKestrix::GetStoreState(KxStoreDrops& dropped) {
    // Reset first, so the early return below leaves no counts from a previous call.
    dropped = KxStoreDrops{};
    const CEngineContextPtr context = g_engineContexts.Find(this);
    if (!context) return 0;
    const CParserNotes& notes = context->parserNotes;
    dropped.positions = notes.Dropped(kPagedPositions);
    dropped.fills = notes.Dropped(kPagedFills);
    dropped.history = notes.Dropped(kPagedHistory);
    dropped.bodPositions = notes.Dropped(kPagedBodPositions);
    return StateOf(m_data, context->storeRows);
}
