#include "store/HistorySettle.h"

#include <unordered_map>

#include "store/ChangeCounter.h"
#include "store/OrderBook.h"

int KxSettleFromHistory(CDataStore& store) {
    CLockGuard orderGuard(store.order.lock);
    std::unordered_map<CString, const USER_QX_DATA::historyItem*> finished;
    CLockGuard storeGuard(store.storeLock);
    const auto& history = store.orderHistory.rows;
    for (int i = 0; i < history.GetSize(); ++i) {
        const USER_QX_DATA::historyItem& row = history.ElementAt(i);
        if (!row.orderNo.IsEmpty() && !KxIsWorkingStatus(row.status)) finished[row.orderNo] = &row;
    }
    int settled = 0;
    auto& rows = store.order.rows;
    for (int i = 0; i < rows.GetSize(); ++i) {
        USER_QX_DATA::orderItem& order = rows.ElementAt(i);
        if (!KxIsWorkingStatus(order.status)) continue;
        auto found = finished.find(order.orderNo);
        if (found == finished.end()) continue;
        order.status = found->second->status;
        order.filledQuantity = found->second->filledQuantity;
        ++settled;
    }
    if (settled > 0) KxAdvanceCounter(store.order.id);
    return settled;
}

int KxCountWorkingOrders(CDataStore& store) {
    CLockGuard orderGuard(store.order.lock);
    int working = 0;
    for (int i = 0; i < store.order.rows.GetSize(); ++i) working += KxIsWorkingStatus(store.order.rows.ElementAt(i).status) ? 1 : 0;
    return working;
}
