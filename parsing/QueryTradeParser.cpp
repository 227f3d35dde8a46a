/*
 * Gathers a fill reply that arrives one row per message, for example querytrade|2/3|0|X|. Parse
 * reads the page counter and the row's fields; Apply adds the row to the shared rows at once, so
 * they grow page by page, and the change counter marks when the reply is complete.
 */
#include "parsing/QueryTradeParser.h"

#include "parsing/TableScan.h"
#include "store/ChangeCounter.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"
#include "store/StoreNotes.h"

namespace {

using USER_QX_DATA::tradeItem;

const KxTagField<tradeItem> kTradeTags[] = {
    {0, &tradeItem::contract}, {3, &tradeItem::price},  {4, &tradeItem::quantity}, {5, &tradeItem::tag5},
    {7, &tradeItem::tag7},     {8, &tradeItem::tag8},   {10, &tradeItem::account}, {11, &tradeItem::side},
    {13, &tradeItem::tag13},   {33, &tradeItem::tag33},
};

}  // namespace

int CQueryTradeParser::Parse(const CString& message) {
    return KxParsePagedReply(message, "querytrade", kTradeTags, values, pageNo, pageCount);
}

int CQueryTradeParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    // Tags absent from this page still hold the previous page's values, and the row takes them
    // along.
    tradeItem item = values;
    USER_QX_DATA::tradeQuery& trades = store.tradeQuery;
    CLockGuard tradeGuard(trades.lock);  // tradeQuery.lock first, storeLock inside it
    CSharedRows<tradeItem>& rows = storeRows.tradeRows;
    if (pageNo == 1) rows.Clear();
    if (m_cap.Room(pageNo == 1, rows.GetSize(), storeRows.notes)) rows.Add(item);
    // Page 3/3 is last and 2/3 is not. A bare "0" gives page 0 of 0, which counts as last without
    // clearing the rows first.
    const bool last = pageNo == pageCount;
    trades.rowCount = m_cap.RowCount(pageCount, rows.GetSize(), last);
    m_cap.Tell(last, storeRows.notes);
    KxSetReplyState(store, kReplyFills);  // storeLock inside tradeQuery.lock
    // The wrap is checked on every page; the counter moves only on the last.
    trades.id = KxWrapChangeId(trades.id);
    if (last) ++trades.id;
    return 0;
}
