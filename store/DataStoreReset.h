#pragma once

#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

// Empties the store for a fresh start, one family at a time under its own
// lock. Keeps the currency list, the session and rejected-order counters,
// the calculation answer, the account's tags 607 and 996 and the operating
// order id.
void KxResetDataStore(CDataStore& store, CStoreRows& storeRows);

// Sets the error fields back to "", "0", "" under storeLock.
void KxCleanErrorFields(CDataStore& store);

// Empties the fills (the server has none to report) and moves their counter,
// under tradeQuery.lock.
void KxEmptyFills(CDataStore& store, CStoreRows& storeRows);
