#pragma once

#include "kestrix/DataStore.h"
#include "store/StoreRows.h"
#include "kestrix/Records.h"

// The account's order book: CStoreRows::orderRows with the index from order
// number to the first row carrying it (CStoreRows::orderIndex). Every function
// here expects the caller to hold the store's order.lock.

// Empties the rows, the index and the change counter. InitData calls it.
void KxResetOrderBook(CDataStore& store, CStoreRows& storeRows);

// "1" and "2": the order is still working (the legacy rule of GetModifyOrder).
inline bool KxIsWorkingStatus(const CString& status) { return status == "1" || status == "2"; }

// "0" (waiting for its condition), "1" and "2": the order is live, the server
// may still fill it; every other status (filled, cancelled, expired,
// rejected) is done (GetLiveOrder, GetDoneOrder).
inline bool KxIsLiveStatus(const CString& status) { return status == "0" || KxIsWorkingStatus(status); }

// The first row with orderNo, or -1.
inline int KxFindOrderRow(CStoreRows& storeRows, const CString& orderNo) {
    return storeRows.orderIndex.Find(storeRows.orderRows, orderNo);
}

// What merging an order image did.
enum class KxMerge { kAppended, kReplaced, kNoRoom };

// Merges one order image by its number: the first row with the same number
// is replaced whole, otherwise the image is appended while the book holds
// fewer than maxRows rows (kNoRoom when it does: the image is dropped).
KxMerge KxMergeOrderImage(CStoreRows& storeRows, const USER_QX_DATA::orderItem& image, int maxRows);

// The same merge for a caller that parses image afresh each time: a replaced
// row takes the image's values by exchange, no count touched, and image is
// left holding the row's former values, whose buffers the next parse writes
// over where it owns them alone. An appended row gets copies and image keeps
// its values.
KxMerge KxTakeOrderImage(CStoreRows& storeRows, USER_QX_DATA::orderItem& image, int maxRows);
