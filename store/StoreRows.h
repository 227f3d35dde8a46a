#pragma once

#include "kestrix/DataStore.h"
#include "kestrix/Records.h"
#include "store/RowIndex.h"
#include "store/SharedRows.h"

class IStoreNotes;

// The rows of an engine's store, kept beside its CDataStore instead of in it:
// CDataStore is laid out as hosts were built against, so the lists the
// library keeps its own way live here, one object per CDataStore (an engine's
// in its context). Each family's record in CDataStore keeps its counter and
// row count; its own lists stay empty.
//
// Every list is shared copy-on-write with the host's snapshots, so a GetOrder
// holds order.lock for a reference and copies the rows after releasing it
// (GetTrade, GetHistoryOrder, GetPosition, GetBODPosition and GetAccount
// alike). Each member is guarded by the lock of its CDataStore named beside it.
struct CStoreRows {
    CStoreRows() = default;
    CStoreRows(const CStoreRows&) = delete;
    CStoreRows& operator=(const CStoreRows&) = delete;

    CSharedRows<USER_QX_DATA::positionItem> positionRows;     // position.lock: the last complete reply
    CSharedRows<USER_QX_DATA::positionItem> positionPending;  // position.lock: the pages being received
    CSharedRows<USER_QX_DATA::bodPositionItem> bodRows;       // storeLock: the pages received so far
    CSharedRows<USER_QX_DATA::tradeItem> tradeRows;           // tradeQuery.lock: the fills
    CSharedRows<CQX_Currency> currencies;                     // accountInfo.lock: a row per currency
    CSharedRows<USER_QX_DATA::historyItem> historyRows;       // storeLock: the history
    CSharedRows<USER_QX_DATA::orderItem> orderRows;           // order.lock: the book, in order of first appearance

    // order.lock: position in orderRows of the first row with each order
    // number, so merging an image does not scan the book: one flat array of
    // slots, each a row's position and half its number's hash, and the row's
    // own number as the key (no node or copy of the number per order). Rows
    // are only appended or replaced in place, and emptied only by InitData.
    KxRowIndex<USER_QX_DATA::orderItem, &USER_QX_DATA::orderItem::orderNo, CSharedRows<USER_QX_DATA::orderItem>>
        orderIndex;

    // Who hears what the parsers writing these rows tell beside them
    // (store/StoreNotes.h): an engine's context sets its parser notes once,
    // before its worker starts, and never again. Null: nobody (a store of
    // the tests' or the benchmarks' own).
    IStoreNotes* notes = nullptr;
};

// A store that belongs to no engine, with its rows: for the tests and the
// benchmarks, which apply replies to a store of their own.
struct CStoreWithRows : CDataStore {
    CStoreRows rows;
};
