#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/Records.h"
#include "kestrix/RecursiveLock.h"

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
// Its layout is part of CKestrix's, which hosts were built against: the rows
// of the lists live beside it (the library's CStoreRows), and the lists of
// the records here stay empty.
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
    USER_QX_DATA::position position;              // position.lock: all but its two lists
    USER_QX_DATA::bodPosition bodPosition;        // storeLock: all but its rows
    USER_QX_DATA::tradeQuery tradeQuery;          // tradeQuery.lock: all but its rows
    USER_QX_DATA::accountInfo accountInfo;        // accountInfo.lock
    CArray<CQX_Currency, CQX_Currency&> currencies;  // not used: the currencies are rows beside the store
    CArray<USER_QX_DATA::updateItem, USER_QX_DATA::updateItem&> updateList;  // storeLock
    USER_QX_DATA::errorder errorder;              // storeLock
    USER_QX_DATA::order order;                    // order.lock: all but its rows
    USER_QX_DATA::orderHistory orderHistory;      // storeLock: all but its rows
    USER_QX_DATA::commission commission;          // storeLock
    CMapStringToString ratioMap{10};              // storeLock

    // Not used: the index of the book's rows is kept beside the store. Kept
    // for the layout.
    std::unordered_map<CString, int> orderIndex;

    CAppliedReplies applied;  // storeLock
};
