#pragma once

#include <vector>

#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

// Orders of the book still shown live (waiting, working or partly filled)
// that the order history lists as done take the history's status and filled
// quantity, whatever live status they had; finished orders the
// book has no row of are added from their history rows. Answers how many rows
// changed or were added (the order counter moves once when any did). A
// finished order the book has no room for (at its cap) is not added and not
// counted: the cap is logged (the rows' notes are not told: the caller, on a
// host thread, reports it) and, when dropped is given, it gets how many were
// left out. Takes order.lock,
// then storeLock.
int KxSettleFromHistory(CDataStore& store, CStoreRows& storeRows, int* dropped = nullptr);

// The order numbers of the book's rows whose status is a live one, in book
// order. Takes order.lock only for a reference to the rows (copy-on-write)
// and reads them after it.
std::vector<CString> KxLiveOrderNumbers(CDataStore& store, CStoreRows& storeRows);
