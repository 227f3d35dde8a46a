#include "store/OrderBook.h"

namespace {

// Rows are only appended or replaced in place, so every row appended here is
// indexed. Should the rows have been emptied behind the index's back, a hit
// would point at the wrong row; that is checked, and the index rebuilt.
void RebuildIndex(CDataStore& store) {
    store.orderIndex.clear();
    const auto& rows = store.orderRows;
    for (int row = 0; row < rows.GetSize(); ++row) store.orderIndex.emplace(rows[row].orderNo, row);  // first wins
}

// The first row with orderNo and the index's own copy of the number, or -1.
int FindRow(CDataStore& store, const CString& orderNo, const CString*& key) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto found = store.orderIndex.find(orderNo);
        if (found == store.orderIndex.end()) return -1;
        const int row = found->second;
        key = &found->first;
        if (row < store.orderRows.GetSize() && store.orderRows[row].orderNo == orderNo) return row;
        RebuildIndex(store);
    }
    return -1;
}

}  // namespace

void KxResetOrderBook(CDataStore& store) {
    store.orderRows.RemoveAll();
    store.order.rows.RemoveAll();
    store.orderIndex.clear();
    store.order.id = 0;
}

KxMerge KxMergeOrderImage(CDataStore& store, const USER_QX_DATA::orderItem& image, int maxRows) {
    const CString* key = nullptr;
    const int row = FindRow(store, image.orderNo, key);
    if (row >= 0) {
        USER_QX_DATA::orderItem& stored = store.orderRows.Edit(row);
        stored = image;
        // The row keeps sharing the index's buffer of its number: one copy of
        // it per order, and the next look-up checks the row against text the
        // index has just read (a large book misses the cache less).
        stored.orderNo = *key;
        return KxMerge::kReplaced;
    }
    if (store.orderRows.GetSize() >= maxRows) return KxMerge::kNoRoom;
    const int added = store.orderRows.Add(image);
    store.orderIndex.emplace(image.orderNo, added);
    return KxMerge::kAppended;
}
