#pragma once

#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"

/**
 * @file Records.h
 * @brief The records through which the host reads what the servers report.
 *
 * Member order and types are part of the interface: hosts are compiled against
 * them. Values stay text as received; only CombinationPosition carries numbers.
 * A `lock` member guards the engine's own instance only; in a host's copy it is inert.
 *
 * `id` members are change counters: 1..32001, then 1 again; 0 = unchanged since
 * the last reset (Start, InitData). A host polls the counter and reads the
 * family again when it moved. Which reply moves which counter:
 *
 * | counter | moves on |
 * |---|---|
 * | order.id | every order image (new order, fill, change, cancel, working-order query) |
 * | errorder.id | every rejected order |
 * | position.id | the last page of a position reply; error 130 to a position query sets it to 0 and empties the rows |
 * | tradeQuery.id | the last page of a fill reply |
 * | orderHistory.id | every page of a history reply (compare rows with rowCount for a complete list) |
 * | bodPosition.id | every page of a beginning-of-day reply; bodPosition.requested is 1 after the last page, -1 after error 130 |
 * | accountInfo.id | the account summary and every currency image; error 130 to an account query sets it to -1 |
 * | commission.id | every calculation answer |
 * | session.id | every session reply (no wrap) |
 *
 * Error 130 means "no data": the server had nothing to send. Any other error
 * reply changes no counter; read it with CKestrix::GetErrorCode, or take it from
 * DoBlockActionOutcome.
 */

/// Order status codes (orderItem::status, historyItem::status) as the servers send them:
/// "0" waiting for its condition (a stop, a time-triggered order, an OCO or OAO leg not
/// yet released), "1" working, "2" partly filled, "3" filled, "4" cancelled, "5" expired,
/// "6" rejected.
/// - The live-order rule (GetLiveOrder, GetDoneOrder): "0", "1" and "2" are live (the
///   server may still fill the order); "3" to "6" are done.
/// - The legacy rule, kept as it always was: GetModifyOrder lists "1" and "2";
///   GetFinishOrder lists every status but "1", so a partly filled order is in both and a
///   waiting one counts as finished.

/** One currency of the account (GetAccount with a currency array); identity is `currency`. */
class CQX_Currency {
public:
    CString tag186;           ///< Tag 186.
    CString tag185;           ///< Tag 185.
    CString balance;          ///< Tag 156.
    CString tradingLimit;     ///< Tag 155.
    CString tag604;           ///< Tag 604.
    CString tag996;           ///< Tag 996.
    CString tag606;           ///< Tag 606.
    CString webTradingLimit;  ///< Tag 468.
    CString tag607;           ///< Tag 607.
    CString currency;         ///< Tag 23.
};

/** The host records, by the names hosts know them. */
namespace USER_QX_DATA {

/** One order of the book (item of `order`); identity is `orderNo`. */
struct orderItem {
    CString orderNo;         ///< Tag 6: identity of the order
    CString contract;        ///< Tag 0.
    CString side;            ///< Tag 11: "0" buy, "1" sell
    CString quantity;        ///< Tag 4.
    CString price;           ///< Tag 3.
    CString status;          ///< Tag 5: "0" to "6", see the status codes above
    CString tag33;           ///< Tag 33.
    CString filledQuantity;  ///< Tag 34.
    CString tag39;           ///< Tag 39.
    CString tag501;          ///< Tag 501.
    CString tag25;           ///< Tag 25.
    CString condition;       ///< Tag 440.
    CString tag1118;         ///< Tag 1118: always empty
    CString tag400;          ///< Tag 400.
    CString tag23;           ///< Tag 23.
    CString tag122;          ///< Tag 122.
    CString tag42;           ///< Tag 42.
    CString tag40;           ///< Tag 40.
    CString tag41;           ///< Tag 41.
    CString tag490;          ///< Tag 490.
};

/** One open position (item of `position`). */
struct positionItem {
    CString contract;  ///< Tag 0.
    CString quantity;  ///< Tag 4.
    CString price;     ///< Tag 115.
};

/** One beginning-of-day position (item of `bodPosition`). */
struct bodPositionItem {
    CString contract;  ///< Tag 0.
    CString quantity;  ///< Tag 4.
    CString price;     ///< Tag 115.
};

/** One fill (item of `tradeQuery`). */
struct tradeItem {
    CString contract;  ///< Tag 0.
    CString price;     ///< Tag 3.
    CString quantity;  ///< Tag 4.
    CString tag5;      ///< Tag 5.
    CString tag7;      ///< Tag 7.
    CString tag8;      ///< Tag 8.
    CString account;   ///< Tag 10.
    CString side;      ///< Tag 11.
    CString tag13;     ///< Tag 13.
    CString tag33;     ///< Tag 33.
};

/** One finished order of the history (item of `orderHistory`). */
struct historyItem {
    CString contract;        ///< Tag 0.
    CString quantity;        ///< Tag 4.
    CString price;           ///< Tag 3.
    CString tag400;          ///< Tag 400.
    CString status;          ///< Tag 5.
    CString orderNo;         ///< Tag 6.
    CString side;            ///< Tag 11.
    CString tag33;           ///< Tag 33.
    CString filledQuantity;  ///< Tag 34.
    CString tag134;          ///< Tag 134.
    CString tag400Repeat;    ///< Tag 400: again
    CString tag42;           ///< Tag 42.
    CString spare;           ///< always empty
};

/** The fields of one rejected order. */
struct errorderItem {
    CString contract;        ///< Tag 0.
    CString side;            ///< Tag 11.
    CString quantity;        ///< Tag 4.
    CString price;           ///< Tag 3.
    CString status;          ///< Tag 5.
    CString tag33;           ///< Tag 33.
    CString filledQuantity;  ///< Tag 34.
    CString tag39;           ///< Tag 39.
    CString tag501;          ///< Tag 501.
    CString tag25;           ///< Tag 25.
    CString tag464;          ///< Tag 464.
    CString tag191;          ///< Tag 191.
    CString tag490;          ///< Tag 490.
};

// One entry of the store's update list: a key, four values and how many
/** One entry of the update list: a key, four values and how many update messages arrived for the key. */
struct updateItem {
    CString key;   ///< The update's key (its second token, e.g. POS_<account>_<contract>).
    CString tag2;  ///< Tag 2.
    CString tag1;  ///< Tag 1.
    CString tag3;  ///< Tag 3.
    CString tag33;  ///< Tag 33.
    int count = 0;  ///< Update messages that arrived for the key.
};

/** One pushed position update (GetPositionUpdate): the latest update message whose key is
    POS_<account>_<contract>, which the server pushes after each fill of the account in the
    contract. The values are the server's own figures, handed on as text. */
struct positionUpdateItem {
    CString account;       ///< The key's part after "POS_", up to the next "_".
    CString contract;      ///< The rest of the key.
    CString netQuantity;   ///< Tag 1: the quantity held after the fill, bought less sold (negative: short).
    CString averagePrice;  ///< Tag 2: the position's average price.
    CString fillPrice;     ///< Tag 3: the price of the fill that moved it.
    CString fillNo;        ///< Tag 33: that fill's number.
    int count = 0;         ///< Update messages that arrived for the key.
};

/** One per-contract position summary row (GetUserPosition, GetUserPosition_usertrade). Quantities are text, amounts numbers. */
struct CombinationPosition {
    CString contract;     ///< The contract.
    CString netQuantity;  ///< Net quantity held (bought less sold, with the beginning of day).
    double averagePrice = 0.0;  ///< Average price of the net quantity.
    CString buyQuantity;  ///< Quantity bought today.
    double buyAmount = 0.0;  ///< Amount bought today (price times quantity).
    CString sellQuantity;  ///< Quantity sold today.
    double sellAmount = 0.0;  ///< Amount sold today.
    CString bodQuantity;  ///< Quantity held at the beginning of the day.
    double bodAmount = 0.0;  ///< Amount held at the beginning of the day.
    CString pendingSellQuantity;  ///< Quantity in working sell orders.
    CString availableQuantity;  ///< Quantity that may still be sold.
};

/** The order book (GetOrder, GetModifyOrder, GetFinishOrder). */
struct order {
    CArray<orderItem, orderItem&> rows;  ///< The orders in order of first appearance; finished ones stay.
    int id = 0;                          ///< Change counter: moves on every order image.
    CRecursiveLock lock;                 ///< Guards the engine's own instance.
};

/** Open positions (GetPosition): the last complete position reply. */
struct position {
    CArray<positionItem, positionItem&> rows;         ///< The last complete reply.
    CArray<positionItem, positionItem&> pendingRows;  ///< Pages still being received (engine's instance only).
    int rowCount = 0;                                 ///< Pages of the last complete reply (not copied by GetPosition).
    int id = 0;                                       ///< Change counter: moves when a reply is complete.
    CMapStringToString extra{10};                     ///< Not filled by the library.
    CRecursiveLock lock;                              ///< Guards the engine's own instance.
};

/** Beginning-of-day positions (GetBODPosition). */
struct bodPosition {
    CArray<bodPositionItem, bodPositionItem&> rows;  ///< The pages received so far of the latest reply.
    int rowCount = 0;  ///< Pages of the latest reply: the list is complete when it has this many rows.
    int id = 0;        ///< Change counter: moves on every page.
    int requested = 0; ///< 1 once the last page arrived, -1 after error 130 (nothing to send), 0 not yet (IsRequested).
};

/** Fills (GetTrade). */
struct tradeQuery {
    CArray<tradeItem, tradeItem&> rows;  ///< The pages received so far of the latest reply.
    int rowCount = 0;                    ///< Pages of the latest reply: complete when rows has this many.
    int id = 0;                          ///< Change counter: moves when a reply is complete.
    CRecursiveLock lock;                 ///< Guards the engine's own instance.
};

/** Finished orders (GetHistoryOrder). */
struct orderHistory {
    CArray<historyItem, historyItem&> rows;  ///< The pages received so far of the latest reply.
    int rowCount = 0;     ///< Pages of the latest reply: the history is complete when rows has this many.
    int id = 0;           ///< Change counter: moves on every page.
    int historyFlag = 0;  ///< 1 after every page; the host may set it back to 0 (SetHistoryOrderFlag).
};

/** The last rejected order (GetErrorOrder). */
struct errorder {
    CArray<errorderItem, errorderItem&> list;  ///< Never filled.
    int id = 0;                                ///< Change counter: moves on every rejected order.
    errorderItem current;                      ///< The last rejected order: tag39 its code, tag25 its text.
};

/** The account summary (GetAccount): the figures of the first currency. */
struct accountInfo {
    CString tradingLimit;     ///< Tag 155.
    CString balance;          ///< Tag 156.
    CString tag185;           ///< Tag 185.
    CString tag186;           ///< Tag 186.
    CString tag607;           ///< Tag 607.
    CString tag996;           ///< Tag 996.
    CString tag606;           ///< Tag 606.
    CString tag604;           ///< Tag 604.
    CString webTradingLimit;  ///< Tag 468.
    int id = 0;               ///< Change counter: moves on the summary and every currency image; -1 after error 130.
    CRecursiveLock lock;      ///< Guards the engine's own instance.
};

/** The session (GetSession), from the last session reply. */
struct session {
    CString sessionId;  ///< Tag 0.
    CString userId;     ///< Tag 13.
    CString tag191;     ///< Tag 191.
    CString channel;    ///< "InternetTrade" once a session reply was applied
    CMapStringToString orderTypes{10};  ///< The order types the session reply offers (tags 201 to 206), by tag.
    int id = 0;  ///< counts every session reply, without wrap
};

/** The last order calculation answer (GetCommission). */
struct commission {
    int id = 0;  ///< Change counter: moves on every calculation answer.
    CString contract;  ///< Tag 0.
    CString side;      ///< Tag 11.
    CString quantity;  ///< Tag 4.
    CString price;     ///< Tag 3.
    CString tag100;  ///< Tag 100: the margin.
    CString tag402;  ///< Tag 402: the commission.
    CString tag403;  ///< Tag 403: the total.
    CString tag404;  ///< Tag 404: the trading limit after the order.
    CString tag405;  ///< Tag 405: the currency.
    CString tag406;  ///< Tag 406: the last price.
};

}  // namespace USER_QX_DATA
