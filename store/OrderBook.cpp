#include "store/OrderBook.h"

namespace {

// Rows are only appended or replaced in place, so every row appended here is
// indexed. Should the rows have been emptied behind the index's back, a hit
// would point at the wrong row; that is checked, and the index rebuilt.
void RebuildIndex(CDataStore& store) {
    store.orderIndex.clear();
    const auto& rows = store.order.rows;
    for (int row = 0; row < rows.GetSize(); ++row) store.orderIndex.emplace(rows[row].orderNo, row);  // first wins
}

int FindRow(CDataStore& store, const CString& orderNo) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto found = store.orderIndex.find(orderNo);
        if (found == store.orderIndex.end()) return -1;
        const int row = found->second;
        if (row < store.order.rows.GetSize() && store.order.rows[row].orderNo == orderNo) return row;
        RebuildIndex(store);
    }
    return -1;
}

}  // namespace

void KxResetOrderBook(CDataStore& store) {
    store.order.rows.RemoveAll();
    store.orderIndex.clear();
    store.order.id = 0;
}

KxMerge KxMergeOrderImage(CDataStore& store, const USER_QX_DATA::orderItem& image, int maxRows) {
    const int row = FindRow(store, image.orderNo);
    if (row >= 0) {
        store.order.rows[row] = image;
        return KxMerge::kReplaced;
    }
    if (store.order.rows.GetSize() >= maxRows) return KxMerge::kNoRoom;
    USER_QX_DATA::orderItem copy = image;
    const int added = store.order.rows.Add(copy);
    store.orderIndex.emplace(image.orderNo, added);
    return KxMerge::kAppended;
}
