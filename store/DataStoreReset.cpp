/*
 * Clears the shared data store and the rows behind it, wholly or in part. Each family is emptied
 * under its own lock, which is released before the next is taken, so another thread may see some
 * families cleared and others not yet. A full reset sets the change counters back to 0, while
 * emptying just the fills counts as one more change.
 */
#include "store/DataStoreReset.h"

#include "platform/ConnectionState.h"
#include "store/ChangeCounter.h"
#include "store/OrderBook.h"
#include "store/ReplyKind.h"

// KxResetDataStore calls this while holding storeLock, so that lock must be one the same thread
// can take again.
void KxCleanErrorFields(CDataStore& store) {
    static const CString kNoError("0");  // shared: clearing allocates nothing
    CLockGuard guard(store.storeLock);
    store.errorType.Empty();
    store.errorCode = kNoError;
    store.errorText.Empty();
}

void KxEmptyFills(CDataStore& store, CStoreRows& storeRows) {
    USER_QX_DATA::tradeQuery& trade = store.tradeQuery;
    CLockGuard guard(trade.lock);
    storeRows.tradeRows.RemoveAll();
    trade.rowCount = 0;
    // Moves the counter on so that the emptying shows as a change: 5 becomes 6, and 32001 wraps to
    // 1, never to 0.
    trade.id = KxWrapChangeId(trade.id) + 1;
}

void KxResetDataStore(CDataStore& store, CStoreRows& storeRows) {
    {
        CLockGuard guard(store.order.lock);
        // Runs with the order lock already held by this block.
        KxResetOrderBook(store, storeRows);  // rows, their number index and the counter
    }
    {
        USER_QX_DATA::position& position = store.position;
        CLockGuard guard(position.lock);
        storeRows.positionPending.RemoveAll();
        storeRows.positionRows.RemoveAll();
        position.rowCount = 0;
        position.extra.RemoveAll();
        position.id = 0;
    }
    {
        USER_QX_DATA::tradeQuery& trade = store.tradeQuery;
        CLockGuard guard(trade.lock);
        storeRows.tradeRows.RemoveAll();
        trade.rowCount = 0;
        trade.id = 0;
    }
    {
        // tag607 and tag996 keep their values.
        USER_QX_DATA::accountInfo& account = store.accountInfo;
        CLockGuard guard(account.lock);
        account.tradingLimit = "";
        account.balance = "";
        account.tag185 = "";
        account.tag186 = "";
        account.tag606 = "";
        account.tag604 = "";
        account.webTradingLimit = "";
        account.id = 0;
    }
    // Held to the end of the function, so the session, history, beginning-of-day and error fields
    // change together for readers that take this lock.
    CLockGuard guard(store.storeLock);
    store.changePwd = 0;
    store.kickOut = 0;
    store.accountType = -1;
    store.netStatus = kNetOffline;
    store.accountPwd = "";
    store.ratioMap.RemoveAll();
    store.replyState = kReplyNone;
    store.updateList.RemoveAll();
    store.session.sessionId = "";
    store.session.userId = "";
    store.session.tag191 = "";
    store.session.channel = "";
    store.session.orderTypes.RemoveAll();
    storeRows.historyRows.RemoveAll();
    store.orderHistory.rowCount = 0;
    store.orderHistory.id = 0;
    store.orderHistory.historyFlag = 0;
    storeRows.bodRows.RemoveAll();
    store.bodPosition.rowCount = 0;
    store.bodPosition.id = 0;
    store.bodPosition.requested = 0;
    store.errorder.current = USER_QX_DATA::errorderItem();
    KxCleanErrorFields(store);
    store.dataId = 0;
}
