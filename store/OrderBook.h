#pragma once

#include "kestrix/DataStore.h"
#include "kestrix/Records.h"

// The account's order book: orderRows with the index from order number to
// the first row carrying it (CDataStore::orderIndex). Every function here
// expects the caller to hold order.lock.

// Empties the rows, the index and the change counter. InitData calls it.
void KxResetOrderBook(CDataStore& store);

// "1" and "2": the order is still working.
inline bool KxIsWorkingStatus(const CString& status) { return status == "1" || status == "2"; }

// What merging an order image did.
enum class KxMerge { kAppended, kReplaced, kNoRoom };

// Merges one order image by its number: the first row with the same number
// is replaced whole, otherwise the image is appended while the book holds
// fewer than maxRows rows (kNoRoom when it does: the image is dropped).
KxMerge KxMergeOrderImage(CDataStore& store, const USER_QX_DATA::orderItem& image, int maxRows);
