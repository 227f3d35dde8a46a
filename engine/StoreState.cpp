#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"

#include "engine/ContextOps.h"
#include "store/StoreCaps.h"

namespace {

// Whether a family's rows, read under its lock, are at cap.
template <class Rows>
bool AtCap(CRecursiveLock& lock, const Rows& rows, int cap) {
    CLockGuard guard(lock);
    return rows.GetSize() >= cap;
}

}  // namespace

int CKestrix::SetStoreCaps(int maxOrders, int maxPagedRows) {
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
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    const int orderCap = KxStoreCaps().orders.load();
    const int rowCap = KxStoreCaps().pagedRows.load();
    const int keyedCap = KxStoreCaps().keyedRows.load();
    int state = 0;
    if (AtCap(m_data.order.lock, rows->orderRows, orderCap)) state |= kStoreOrderCapReached;
    if (AtCap(m_data.position.lock, rows->positionPending, rowCap) ||
        AtCap(m_data.tradeQuery.lock, rows->tradeRows, rowCap) ||
        AtCap(m_data.storeLock, rows->historyRows, rowCap) ||
        AtCap(m_data.storeLock, rows->bodRows, rowCap))
        state |= kStoreRowCapReached;
    if (AtCap(m_data.accountInfo.lock, rows->currencies, keyedCap) || AtCap(m_data.storeLock, m_data.updateList, keyedCap) ||
        AtCap(m_data.storeLock, m_data.ratioMap, keyedCap))
        state |= kStoreKeyedCapReached;
    return state;
}

int CKestrix::GetStoreState(KxStoreDrops& dropped) {
    dropped = KxStoreDrops{};
    if (CEngineContextPtr context = g_engineContexts.Find(this)) {
        const CParserNotes& notes = context->parserNotes;
        dropped.positions = notes.Dropped(kPagedPositions);
        dropped.fills = notes.Dropped(kPagedFills);
        dropped.history = notes.Dropped(kPagedHistory);
        dropped.bodPositions = notes.Dropped(kPagedBodPositions);
    }
    return GetStoreState();
}
