#include "parsing/PositionParser.h"

#include "parsing/TableScan.h"
#include "store/ChangeCounter.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"
#include "store/StoreNotes.h"

namespace {

using Values = CPositionParser::Values;

const KxTagField<Values> kPositionTags[] = {
    {0, &Values::contract},
    {38, &Values::tag38},
    {4, &Values::quantity},
    {115, &Values::price},
};

}  // namespace

int CPositionParser::Parse(const CString& message) {
    return KxParsePagedReply(message, "position", kPositionTags, values, pageNo, pageCount);
}

int CPositionParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    USER_QX_DATA::positionItem item{values.contract, values.quantity, values.price};
    USER_QX_DATA::position& position = store.position;
    CSharedRows<USER_QX_DATA::positionItem>& pending = storeRows.positionPending;
    CLockGuard positionGuard(position.lock);  // position.lock first, storeLock inside it
    if (pageNo == 1) {
        // A reply of one page replaces the published rows in this same step:
        // letting them go first leaves the pending rows' room to reuse when
        // no snapshot still holds it.
        if (pageCount == 1) storeRows.positionRows.RemoveAll();
        pending.Clear();
    }
    if (m_cap.Room(pageNo == 1, pending.GetSize(), storeRows.notes)) pending.Add(item);
    const bool last = pageNo == pageCount;
    m_cap.Tell(last, storeRows.notes);
    if (last) {
        // The published rows become the pending ones: one reference. The next
        // page added to them clones only the last block and the directory, so
        // a run of last pages with no first page in between (a total of 0, or
        // pages without a counter) never copies all that was gathered.
        storeRows.positionRows = pending;
        position.rowCount = m_cap.RowCount(pageCount, pending.GetSize(), true);
        position.id = KxNextChangeId(position.id);
    }
    KxSetReplyState(store, kReplyPosition);  // storeLock inside position.lock
    return 0;
}
