/*
 * Gathers a paged order history, one order per message. Parse fills values and the page numbers,
 * and Apply turns them into a row under storeLock, then updates the row count, reply state and
 * change counter while still holding it, so a reader that takes the same lock sees them agree.
 */
#include "parsing/HistoryParser.h"

#include "parsing/TableScan.h"
#include "store/ChangeCounter.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"
#include "store/StoreNotes.h"

namespace {

using USER_QX_DATA::historyItem;

// Tag 400 is listed twice: both members take its value.
const KxTagField<historyItem> kHistoryTags[] = {
    {0, &historyItem::contract}, {4, &historyItem::quantity},       {3, &historyItem::price},
    {400, &historyItem::tag400}, {5, &historyItem::status},         {6, &historyItem::orderNo},
    {11, &historyItem::side},    {33, &historyItem::tag33},         {34, &historyItem::filledQuantity},
    {134, &historyItem::tag134}, {400, &historyItem::tag400Repeat}, {42, &historyItem::tag42},
};

}  // namespace

int CHistoryParser::Parse(const CString& message) {
    return KxParsePagedReply(message, "history", kHistoryTags, values, pageNo, pageCount);
}

int CHistoryParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    // Copied before the lock is taken, which keeps the copying of the fields out of the locked
    // stretch.
    historyItem item = values;
    CLockGuard storeGuard(store.storeLock);
    USER_QX_DATA::orderHistory& history = store.orderHistory;
    CSharedRows<historyItem>& rows = storeRows.historyRows;
    // Only page 1 drops the old rows; the cap check on the next line then starts from size 0.
    if (pageNo == 1) rows.Clear();
    if (m_cap.Room(pageNo == 1, rows.GetSize(), storeRows.notes)) rows.Add(item);
    const bool last = pageNo == pageCount;
    history.rowCount = m_cap.RowCount(pageCount, rows.GetSize(), last);
    m_cap.Tell(last, storeRows.notes);
    KxSetReplyState(store, kReplyHistory);
    // Advances even when the cap kept this page's row out.
    history.id = KxNextChangeId(history.id);
    history.historyFlag = 1;
    return 0;
}
