#include "kestrix/Kestrix.h"

#include "engine/ContextOps.h"
#include "store/PositionSummary.h"
#include "store/Snapshots.h"

// Each family's rows are taken as a reference under its own lock, one after
// another, and summarised after the lock is released: no row is copied, and
// no store lock is held while the summary is computed.

int CKestrix::GetUserPosition(CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    try {
        const KxSharedPositions positions = KxShareRows(m_data.position.lock, rows->positionRows);
        if (positions.IsEmpty()) return 0;
        const KxSharedOrders orders = KxShareRows(m_data.order.lock, rows->orderRows);
        const KxSharedBod bod = KxShareRows(m_data.storeLock, rows->bodRows);
        return KxSummariseWorkingOrders(positions, orders, bod, out);
    } catch (...) {  // out of memory: nothing crosses into the host
        return 0;
    }
}

int CKestrix::GetUserPosition_usertrade(
    CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out, int includeZero) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    try {
        const KxSharedPositions positions = KxShareRows(m_data.position.lock, rows->positionRows);
        if (positions.IsEmpty() && includeZero == 0) return 1;
        const KxSharedTrades fills = KxShareRows(m_data.tradeQuery.lock, rows->tradeRows);
        const KxSharedBod bod = KxShareRows(m_data.storeLock, rows->bodRows);
        return KxSummariseFills(fills, bod, positions, includeZero, out);
    } catch (...) {  // out of memory: nothing crosses into the host
        return 0;
    }
}
