#pragma once

#include <atomic>
#include <cstdint>

#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/Records.h"
#include "kestrix/RecursiveLock.h"
#include "kestrix/RowIndex.h"
#include "kestrix/SharedRows.h"

// What the replies applied so far were, so a blocking call can judge by the
// replies that came after its request went out. Written only through
// KxSetReplyState.
struct CAppliedReplies {
    static constexpr int kKinds = 15;  // reply kinds 1..14 (0 is none)
    uint64_t sequence = 0;             // replies applied so far; never goes back
    uint64_t lastOfKind[kKinds] = {};  // sequence of the last reply of each kind, 0 = none yet
    CString errorCode = "0";           // error code and text as the last error reply left them
    CString errorText;
};

// Everything an engine has parsed from its servers. The worker thread's
// parsers write it; host threads read it through the engine's Get... calls.
//
// Lock order: a container lock (order.lock, position.lock, tradeQuery.lock,
// accountInfo.lock) may be held while taking storeLock, never the reverse.
// All locks are recursive.
class CDataStore {
public:
    CDataStore() = default;
    CDataStore(const CDataStore&) = delete;
    CDataStore& operator=(const CDataStore&) = delete;

    CRecursiveLock storeLock;
    int changePwd = 0;                            // storeLock
    CString accountPwd;                           // storeLock
    int replyState = 0;                           // storeLock: kind of the last reply applied
    int dataId = 0;                               // storeLock: items dispatched, 0..32000
    int accountType = -1;                         // storeLock
    std::atomic<int> netStatus{0};                // no lock, latest value counts: 2 = SSM and ITS online, else 3
    int kickOut = 0;                              // storeLock
    CString operatingOrdId;                       // storeLock
    USER_QX_DATA::session session;                // storeLock
    CString errorType;                            // storeLock
    CString errorCode = "0";                      // storeLock
    CString errorText;                            // storeLock
    USER_QX_DATA::position position;              // position.lock: all but its two lists, which stay empty
    CSharedRows<USER_QX_DATA::positionItem> positionRows;     // position.lock: the last complete reply
    CSharedRows<USER_QX_DATA::positionItem> positionPending;  // position.lock: the pages being received
    USER_QX_DATA::bodPosition bodPosition;        // storeLock: all but its rows, which stay empty
    CSharedRows<USER_QX_DATA::bodPositionItem> bodRows;  // storeLock: the pages received so far
    USER_QX_DATA::tradeQuery tradeQuery;          // tradeQuery.lock: id, rowCount; its rows stay empty
    CSharedRows<USER_QX_DATA::tradeItem> tradeRows;  // tradeQuery.lock: the fills, shared with snapshots
    USER_QX_DATA::accountInfo accountInfo;        // accountInfo.lock
    CSharedRows<CQX_Currency> currencies;         // accountInfo.lock: a row per currency
    CArray<USER_QX_DATA::updateItem, USER_QX_DATA::updateItem&> updateList;  // storeLock
    USER_QX_DATA::errorder errorder;              // storeLock
    USER_QX_DATA::order order;                    // order.lock: id; its rows stay empty (orderRows holds them)
    USER_QX_DATA::orderHistory orderHistory;      // storeLock: all but its rows, which stay empty
    CSharedRows<USER_QX_DATA::historyItem> historyRows;  // storeLock: the history, shared with snapshots
    USER_QX_DATA::commission commission;          // storeLock
    CMapStringToString ratioMap{10};              // storeLock

    // order.lock: the book's rows in order of first appearance, shared
    // copy-on-write with the host's snapshots, so a GetOrder holds order.lock
    // for a reference and copies the rows after releasing it (so do GetTrade,
    // GetHistoryOrder, GetPosition, GetBODPosition and GetAccount with the
    // other shared rows above, each under the lock named beside it).
    CSharedRows<USER_QX_DATA::orderItem> orderRows;

    // order.lock: position in orderRows of the first row with each order
    // number, so merging an image does not scan the book: one flat array of
    // slots, each a row's position and half its number's hash, and the row's
    // own number as the key (no node or copy of the number per order). Rows
    // are only appended or replaced in place, and emptied only by InitData.
    KxRowIndex<USER_QX_DATA::orderItem, &USER_QX_DATA::orderItem::orderNo, CSharedRows<USER_QX_DATA::orderItem>>
        orderIndex;

    CAppliedReplies applied;  // storeLock
};
