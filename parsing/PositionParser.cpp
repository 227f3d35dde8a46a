#include "parsing/PositionParser.h"

#include "parsing/TableScan.h"
#include "store/ChangeCounter.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"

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

// The published rows become the pending ones. A run of last pages with no
// first page in between (a total of 0, or pages without a counter) adds one
// row each time: only that row is added when the published rows were the
// pending ones before it, so such a run costs O(1) a message, not a copy of
// everything gathered so far. Other writers of the published rows only clear
// them, which the size check sees.
void CPositionParser::Publish(USER_QX_DATA::position& position, bool added, const USER_QX_DATA::positionItem& item) {
    const int before = position.pendingRows.GetSize() - (added ? 1 : 0);
    if (m_rowsMirror == &position && position.rows.GetSize() == before) {
        if (added) {
            USER_QX_DATA::positionItem row = item;
            position.rows.Add(row);
        }
    } else {
        position.rows.Copy(position.pendingRows);
    }
    m_rowsMirror = &position;
}

int CPositionParser::Apply(CDataStore& store) {
    USER_QX_DATA::positionItem item{values.contract, values.quantity, values.price};
    USER_QX_DATA::position& position = store.position;
    CLockGuard positionGuard(position.lock);  // position.lock first, storeLock inside it
    if (pageNo == 1) position.pendingRows.RemoveAll();
    const bool added = KxRoomForRow(position.pendingRows.GetSize(),
                                    KxStoreCaps().pagedRows.load(std::memory_order_relaxed), m_capLogged,
                                    "a paged position reply");
    if (added) position.pendingRows.Add(item);
    if (pageNo == pageCount) {
        Publish(position, added, item);
        position.rowCount = pageCount;
        position.id = KxNextChangeId(position.id);
    } else {
        m_rowsMirror = nullptr;  // the pending rows moved on without the published ones
    }
    KxSetReplyState(store, kReplyPosition);  // storeLock inside position.lock
    return 0;
}
