#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"

#include "engine/ContextOps.h"
#include "store/LockedAccess.h"
#include "store/OrderBook.h"
#include "store/PositionUpdates.h"
#include "store/Snapshots.h"

// The host's snapshots of the store. Each takes the lock of the family it
// reads; nothing is removed by reading. A snapshot that cannot be allocated
// answers 0 (out may then hold part of it): no exception reaches the host.

int CKestrix::GetPosition(USER_QX_DATA::position& out) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    return KxCopySharedRows(m_data.position.lock, rows->positionRows, m_data.position, out);
}

int CKestrix::GetPositionID() { return KxReadLocked(m_data.position.lock, m_data.position.id); }

int CKestrix::GetOrder(USER_QX_DATA::order& out) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    return KxCopySharedRows(m_data.order.lock, rows->orderRows, m_data.order, out);
}

int CKestrix::GetOrderID() { return KxReadLocked(m_data.order.lock, m_data.order.id); }

namespace {

// The book's rows that keep passes, as the host's copy of the order family.
template <class Keep>
int CopyOrders(CStoreRows& rows, USER_QX_DATA::order& family, USER_QX_DATA::order& out, Keep keep) {
    return KxCopySharedRows(family.lock, rows.orderRows, family, out, kKxRowsOnly, keep);
}

template <class Keep>
int CopyOrders(const CKestrix* engine, USER_QX_DATA::order& family, USER_QX_DATA::order& out, Keep keep) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(engine);
    if (!rows) return 0;
    return CopyOrders(*rows, family, out, keep);
}

}  // namespace

int CKestrix::GetModifyOrder(USER_QX_DATA::order& out) {
    return CopyOrders(this, m_data.order, out, [](const USER_QX_DATA::orderItem& row) { return KxIsWorkingStatus(row.status); });
}

int CKestrix::GetFinishOrder(USER_QX_DATA::order& out) {
    return CopyOrders(this, m_data.order, out, [](const USER_QX_DATA::orderItem& row) { return row.status != "1"; });
}

int CKestrix::GetLiveOrder(USER_QX_DATA::order& out) {
    return CopyOrders(this, m_data.order, out, [](const USER_QX_DATA::orderItem& row) { return KxIsLiveStatus(row.status); });
}

int CKestrix::GetDoneOrder(USER_QX_DATA::order& out) {
    return CopyOrders(this, m_data.order, out, [](const USER_QX_DATA::orderItem& row) { return !KxIsLiveStatus(row.status); });
}

int CKestrix::GetUnconfirmedOrder(USER_QX_DATA::order& out) try {
    const CEngineContextPtr context = g_engineContexts.Find(this);
    if (!context) return 0;
    const std::unordered_set<std::string> unconfirmed = context->reloadWatch.Unconfirmed();
    // Sorted views of the set's numbers: a row's own number is looked up as it
    // stands, with no string made per row.
    std::vector<std::string_view> numbers(unconfirmed.begin(), unconfirmed.end());
    std::sort(numbers.begin(), numbers.end());
    // Still live: an order settled since is done, whatever the set says.
    return CopyOrders(context->storeRows, m_data.order, out, [&](const USER_QX_DATA::orderItem& row) {
        return KxIsLiveStatus(row.status) && std::binary_search(numbers.begin(), numbers.end(), row.orderNo.View());
    });
} catch (...) {  // out of memory
    return 0;
}

int CKestrix::GetAccount(USER_QX_DATA::accountInfo& out) {
    CLockGuard guard(m_data.accountInfo.lock);
    out = m_data.accountInfo;  // the nine strings and id; a lock is never copied
    return 1;
}

int CKestrix::GetAccount(CArray<CQX_Currency, CQX_Currency&>& out) try {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    KxShareRows(m_data.accountInfo.lock, rows->currencies).CopyTo(out);  // copied after the lock
    return 1;
} catch (...) {  // out of memory
    return 0;
}

int CKestrix::GetAccountID() { return KxReadLocked(m_data.accountInfo.lock, m_data.accountInfo.id); }

CString CKestrix::GetAccountbalance() { return KxReadLocked(m_data.accountInfo.lock, m_data.accountInfo.balance); }

CString CKestrix::GetAccountTradingLimit() {
    return KxReadLocked(m_data.accountInfo.lock, m_data.accountInfo.tradingLimit);
}

CString CKestrix::GetWebTradingLimit() {
    return KxReadLocked(m_data.accountInfo.lock, m_data.accountInfo.webTradingLimit);
}

int CKestrix::GetTrade(USER_QX_DATA::tradeQuery& out) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    return KxCopySharedRows(m_data.tradeQuery.lock, rows->tradeRows, m_data.tradeQuery, out, kKxWithRowCount);
}

int CKestrix::GetTradeID() { return KxReadLocked(m_data.tradeQuery.lock, m_data.tradeQuery.id); }

int CKestrix::GetBODPosition(USER_QX_DATA::bodPosition& out) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    return KxCopySharedRows(m_data.storeLock, rows->bodRows, m_data.bodPosition, out, kKxWithRowCount);
}

int CKestrix::GetBODPositionID() { return KxReadLocked(m_data.storeLock, m_data.bodPosition.id); }

int CKestrix::GetHistoryOrder(USER_QX_DATA::orderHistory& out) {
    const std::shared_ptr<CStoreRows> rows = KxStoreRowsOf(this);
    if (!rows) return 0;
    return KxCopySharedRows(m_data.storeLock, rows->historyRows, m_data.orderHistory, out, kKxWithRowCount);
}

int CKestrix::GetHistoryOrderID() { return KxReadLocked(m_data.storeLock, m_data.orderHistory.id); }

int CKestrix::GetHistoryOrderFlag() { return KxReadLocked(m_data.storeLock, m_data.orderHistory.historyFlag); }

void CKestrix::SetHistoryOrderFlag(int flag) { KxWriteLocked(m_data.storeLock, m_data.orderHistory.historyFlag, flag); }

int CKestrix::GetErrorOrder(USER_QX_DATA::errorder& out) {
    CLockGuard guard(m_data.storeLock);
    out.id = m_data.errorder.id;
    out.current = m_data.errorder.current;
    return 1;
}

void CKestrix::CleanErrorOrder() {
    CLockGuard guard(m_data.storeLock);
    m_data.errorder.current = USER_QX_DATA::errorderItem();
    SetOperatingOrdId("");  // takes storeLock again: it is recursive
}

int CKestrix::GetSession(USER_QX_DATA::session& out) try {
    const USER_QX_DATA::session& session = m_data.session;
    CLockGuard guard(m_data.storeLock);
    out.sessionId = session.sessionId;
    out.userId = session.userId;
    out.tag191 = session.tag191;
    out.channel = session.channel;
    out.id = session.id;
    KxMergeMap(session.orderTypes, out.orderTypes);
    return 1;
} catch (...) {  // out of memory
    return 0;
}

int CKestrix::GetCommission(USER_QX_DATA::commission& out) {
    CLockGuard guard(m_data.storeLock);
    out = m_data.commission;  // id and the ten strings
    return 1;
}

int CKestrix::GetRatio(CMapStringToString& out) try {
    CLockGuard guard(m_data.storeLock);
    KxMergeMap(m_data.ratioMap, out);
    return 1;
} catch (...) {  // out of memory
    return 0;
}

int CKestrix::GetPositionUpdate(CArray<USER_QX_DATA::positionUpdateItem, USER_QX_DATA::positionUpdateItem&>& out) try {
    out.RemoveAll();
    USER_QX_DATA::positionUpdateItem row;
    CLockGuard guard(m_data.storeLock);  // the update parser writes the list under it
    for (const USER_QX_DATA::updateItem& update : m_data.updateList) {
        if (KxReadPositionUpdate(update, row)) out.Add(row);
    }
    return out.GetSize();
} catch (...) {  // out of memory
    out.RemoveAll();
    return 0;
}
