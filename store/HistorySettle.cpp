#include "store/HistorySettle.h"

#include "store/StoreCaps.h"

#include <unordered_map>
#include <vector>

#include "store/ChangeCounter.h"
#include "store/OrderBook.h"
#include "store/Snapshots.h"

namespace {

// A finished order the book never had an image of, as its history row tells it.
USER_QX_DATA::orderItem OrderFromHistory(const USER_QX_DATA::historyItem& row) {
    USER_QX_DATA::orderItem order;
    order.orderNo = row.orderNo;
    order.contract = row.contract;
    order.side = row.side;
    order.quantity = row.quantity;
    order.price = row.price;
    order.status = row.status;
    order.tag33 = row.tag33;
    order.filledQuantity = row.filledQuantity;
    return order;
}

}  // namespace

int KxSettleFromHistory(CDataStore& store, CStoreRows& storeRows, int* dropped) {
    if (dropped != nullptr) *dropped = 0;
    CLockGuard orderGuard(store.order.lock);  // order.lock before storeLock
    CLockGuard storeGuard(store.storeLock);
    std::unordered_map<CString, const USER_QX_DATA::historyItem*> finished;
    const auto& history = storeRows.historyRows;
    for (int i = 0; i < history.GetSize(); ++i) {
        const USER_QX_DATA::historyItem& row = history[i];
        if (!row.orderNo.IsEmpty() && !KxIsLiveStatus(row.status)) finished[row.orderNo] = &row;
    }
    int settled = 0;
    auto& rows = storeRows.orderRows;
    for (int i = 0; i < rows.GetSize(); ++i) {
        auto found = finished.find(rows[i].orderNo);
        if (found == finished.end()) continue;
        if (KxIsLiveStatus(rows[i].status)) {
            USER_QX_DATA::orderItem& order = rows.Edit(i);  // only the rows settled are cloned from a snapshot's
            order.status = found->second->status;
            order.filledQuantity = found->second->filledQuantity;
            ++settled;
        }
        finished.erase(found);  // in the book already
    }
    // What is left finished while no image of it arrived: it joins the book,
    // in history order, while the book has room.
    const int cap = KxStoreCaps().orders.load(std::memory_order_relaxed);
    bool capLogged = false;
    for (int i = 0; i < history.GetSize(); ++i) {
        const USER_QX_DATA::historyItem& row = history[i];
        if (finished.erase(row.orderNo) == 0) continue;
        const KxMerge merged = KxMergeOrderImage(storeRows, OrderFromHistory(row), cap);
        // No notes told: the reload runs on a host thread, not the worker,
        // and reports what it dropped itself.
        if (!KxNoteRoom(merged != KxMerge::kNoRoom, cap, capLogged, "the order book", nullptr)) {
            if (dropped != nullptr) ++*dropped;
            continue;
        }
        ++settled;
    }
    if (settled > 0) KxAdvanceCounter(store.order.id);
    return settled;
}

std::vector<CString> KxLiveOrderNumbers(CDataStore& store, CStoreRows& storeRows) {
    const CSharedRows<USER_QX_DATA::orderItem> book = KxShareRows(store.order.lock, storeRows.orderRows);
    std::vector<CString> live;
    for (const USER_QX_DATA::orderItem& row : book)
        if (KxIsLiveStatus(row.status)) live.push_back(row.orderNo);
    return live;
}
