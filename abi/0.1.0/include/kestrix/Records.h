#pragma once

#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"

// The records through which the host reads what the servers report. Member
// order and types are part of the interface: hosts are compiled against them.
// Values stay text as received; only CombinationPosition carries numbers.
// `id` members are change counters (1..32001, then 1 again; 0 = unchanged
// since the last reset). A `lock` member guards the engine's own instance
// only; in a host's copy it is inert.

// One currency of the account; identity is `currency`.
class CQX_Currency {
public:
    CString tag186;           // 186
    CString tag185;           // 185
    CString balance;          // 156
    CString tradingLimit;     // 155
    CString tag604;           // 604
    CString tag996;           // 996
    CString tag606;           // 606
    CString webTradingLimit;  // 468
    CString tag607;           // 607
    CString currency;         // 23
};

namespace USER_QX_DATA {

// One order (item of `order`).
struct orderItem {
    CString orderNo;         // 6: identity of the order
    CString contract;        // 0
    CString side;            // 11: "0" buy, "1" sell
    CString quantity;        // 4
    CString price;           // 3
    CString status;          // 5: "1" and "2" = still working
    CString tag33;           // 33
    CString filledQuantity;  // 34
    CString tag39;           // 39
    CString tag501;          // 501
    CString tag25;           // 25
    CString condition;       // 440
    CString tag1118;         // 1118: always empty
    CString tag400;          // 400
    CString tag23;           // 23
    CString tag122;          // 122
    CString tag42;           // 42
    CString tag40;           // 40
    CString tag41;           // 41
    CString tag490;          // 490
};

// One open position (item of `position`).
struct positionItem {
    CString contract;  // 0
    CString quantity;  // 4
    CString price;     // 115
};

// One beginning-of-day position (item of `bodPosition`).
struct bodPositionItem {
    CString contract;  // 0
    CString quantity;  // 4
    CString price;     // 115
};

// One fill (item of `tradeQuery`).
struct tradeItem {
    CString contract;  // 0
    CString price;     // 3
    CString quantity;  // 4
    CString tag5;      // 5
    CString tag7;      // 7
    CString tag8;      // 8
    CString account;   // 10
    CString side;      // 11
    CString tag13;     // 13
    CString tag33;     // 33
};

// One historical order (item of `orderHistory`).
struct historyItem {
    CString contract;        // 0
    CString quantity;        // 4
    CString price;           // 3
    CString tag400;          // 400
    CString status;          // 5
    CString orderNo;         // 6
    CString side;            // 11
    CString tag33;           // 33
    CString filledQuantity;  // 34
    CString tag134;          // 134
    CString tag400Repeat;    // 400 again
    CString tag42;           // 42
    CString spare;           // always empty
};

// The fields of one rejected order.
struct errorderItem {
    CString contract;        // 0
    CString side;            // 11
    CString quantity;        // 4
    CString price;           // 3
    CString status;          // 5
    CString tag33;           // 33
    CString filledQuantity;  // 34
    CString tag39;           // 39
    CString tag501;          // 501
    CString tag25;           // 25
    CString tag464;          // 464
    CString tag191;          // 191
    CString tag490;          // 490
};

// One entry of the store's update list: a key, four values and how many
// update messages arrived for the key.
struct updateItem {
    CString key;
    CString tag2;
    CString tag1;
    CString tag3;
    CString tag33;
    int count = 0;
};

// One per-contract position summary row.
struct CombinationPosition {
    CString contract;
    CString netQuantity;
    double averagePrice = 0.0;
    CString buyQuantity;
    double buyAmount = 0.0;
    CString sellQuantity;
    double sellAmount = 0.0;
    CString bodQuantity;
    double bodAmount = 0.0;
    CString pendingSellQuantity;
    CString availableQuantity;
};

struct order {
    CArray<orderItem, orderItem&> rows;
    int id = 0;
    CRecursiveLock lock;
};

struct position {
    CArray<positionItem, positionItem&> rows;         // the last complete reply
    CArray<positionItem, positionItem&> pendingRows;  // pages still being received
    int rowCount = 0;
    int id = 0;
    CMapStringToString extra{10};
    CRecursiveLock lock;
};

struct bodPosition {
    CArray<bodPositionItem, bodPositionItem&> rows;
    int rowCount = 0;
    int id = 0;
    int requested = 0;  // 1 answered, -1 answered with error 130, 0 not yet
};

struct tradeQuery {
    CArray<tradeItem, tradeItem&> rows;
    int rowCount = 0;
    int id = 0;
    CRecursiveLock lock;
};

struct orderHistory {
    CArray<historyItem, historyItem&> rows;
    int rowCount = 0;
    int id = 0;
    int historyFlag = 0;
};

struct errorder {
    CArray<errorderItem, errorderItem&> list;  // never filled
    int id = 0;
    errorderItem current;  // the last rejected order
};

struct accountInfo {
    CString tradingLimit;     // 155
    CString balance;          // 156
    CString tag185;           // 185
    CString tag186;           // 186
    CString tag607;           // 607
    CString tag996;           // 996
    CString tag606;           // 606
    CString tag604;           // 604
    CString webTradingLimit;  // 468
    int id = 0;
    CRecursiveLock lock;
};

struct session {
    CString sessionId;  // 0
    CString userId;     // 13
    CString tag191;     // 191
    CString channel;    // "InternetTrade" once a session reply was applied
    CMapStringToString orderTypes{10};
    int id = 0;  // counts every session reply, without wrap
};

struct commission {
    int id = 0;
    CString contract;  // 0
    CString side;      // 11
    CString quantity;  // 4
    CString price;     // 3
    CString tag100;
    CString tag402;
    CString tag403;
    CString tag404;
    CString tag405;
    CString tag406;
};

}  // namespace USER_QX_DATA
