/*
 * Turns the text of one message into a row of the store's updateList. Parse fills the members and
 * Apply copies them into the list under storeLock, so a successful Parse has to come first.
 */
#include "parsing/UpdateParser.h"

#include "parsing/ReplyScan.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"

namespace {
const KxTagField<CUpdateParser> kUpdateTags[] = {
    {1, &CUpdateParser::m_tag1},
    {2, &CUpdateParser::m_tag2},
    {3, &CUpdateParser::m_tag3},
    {33, &CUpdateParser::m_tag33},
};
}  // namespace

int CUpdateParser::Parse(const CString& message) {
    std::string_view text = message.View();
    KxMessageHead head;
    if (!KxScanHead(text, kName, true, head)) return 1;
    // A bad head leaves the old key; a failure in the tagged part comes after the key was
    // replaced.
    m_entryKey = head.header;
    return KxScanTagged(text, head.position, kUpdateTags, *this) ? 0 : 1;
}

int CUpdateParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    USER_QX_DATA::updateItem item{m_entryKey, m_tag2, m_tag1, m_tag3, m_tag33, 1};
    CLockGuard guard(store.storeLock);
    const int at = m_index.Find(store.updateList, m_entryKey);
    if (at >= 0) {
        // A third update finds count 2 and stores 3.
        item.count = store.updateList[at].count + 1;
        store.updateList[at] = item;
    } else if (KxRoomForRow(store.updateList.GetSize(), KxStoreCaps().keyedRows.load(std::memory_order_relaxed),
                            m_capLogged, "the update list", storeRows.notes)) {
        m_index.Append(store.updateList, item);
    }
    // Reached even when the cap kept a new key out.
    KxSetReplyState(store, kReplyState);
    ++store.dataId;  // the dispatcher's own increment after the item applies the wrap
    return 0;
}
