#include "store/OrderBook.h"

#include "platform/CStringAccess.h"

namespace {

using USER_QX_DATA::orderItem;

// Exchanges the listed members of a and b; every member of an order row is listed.
template <CString orderItem::*... Member>
void SwapMembers(orderItem& a, orderItem& b) noexcept {
    static_assert(sizeof(orderItem) == sizeof...(Member) * sizeof(CString), "every member of an order row is listed");
    (KxCStringAccess::Swap(a.*Member, b.*Member), ...);
}

void SwapOrders(orderItem& a, orderItem& b) noexcept {
    SwapMembers<&orderItem::orderNo, &orderItem::contract, &orderItem::side, &orderItem::quantity, &orderItem::price,
                &orderItem::status, &orderItem::tag33, &orderItem::filledQuantity, &orderItem::tag39,
                &orderItem::tag501, &orderItem::tag25, &orderItem::condition, &orderItem::tag1118, &orderItem::tag400,
                &orderItem::tag23, &orderItem::tag122, &orderItem::tag42, &orderItem::tag40, &orderItem::tag41,
                &orderItem::tag490>(a, b);
}

// Finds image's row by its number and hands it to replace, or appends a copy
// of image while the book has room.
template <class Replace>
KxMerge Merge(CStoreRows& storeRows, const orderItem& image, int maxRows, Replace&& replace) {
    // The index checks a hit against the row's own number and indexes the
    // rows afresh when they no longer have the size it left.
    const int row = KxFindOrderRow(storeRows, image.orderNo);
    if (row >= 0) {
        replace(storeRows.orderRows.Edit(row));
        return KxMerge::kReplaced;
    }
    if (storeRows.orderRows.GetSize() >= maxRows) return KxMerge::kNoRoom;
    storeRows.orderIndex.Append(storeRows.orderRows, image);
    return KxMerge::kAppended;
}

}  // namespace

void KxResetOrderBook(CDataStore& store, CStoreRows& storeRows) {
    storeRows.orderRows.RemoveAll();
    storeRows.orderIndex.Clear();
    store.order.id = 0;
}

KxMerge KxMergeOrderImage(CStoreRows& storeRows, const orderItem& image, int maxRows) {
    return Merge(storeRows, image, maxRows, [&](orderItem& stored) { stored = image; });
}

KxMerge KxTakeOrderImage(CStoreRows& storeRows, orderItem& image, int maxRows) {
    // The row keeps its number's bytes (it was found by them), so the index
    // stays right.
    return Merge(storeRows, image, maxRows, [&](orderItem& stored) { SwapOrders(stored, image); });
}
