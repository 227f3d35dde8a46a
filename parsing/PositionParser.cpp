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

int CPositionParser::Apply(CDataStore& store) {
    USER_QX_DATA::positionItem item{values.contract, values.quantity, values.price};
    USER_QX_DATA::position& position = store.position;
    CLockGuard positionGuard(position.lock);  // position.lock first, storeLock inside it
    if (pageNo == 1) position.pendingRows.RemoveAll();
    if (KxRoomForRow(position.pendingRows.GetSize(), KxStoreCaps().pagedRows.load(std::memory_order_relaxed),
                     m_capLogged, "a paged position reply"))
        position.pendingRows.Add(item);
    if (pageNo == pageCount) {
        position.rows.Copy(position.pendingRows);
        position.rowCount = pageCount;
        position.id = KxNextChangeId(position.id);
    }
    KxSetReplyState(store, kReplyPosition);  // storeLock inside position.lock
    return 0;
}
