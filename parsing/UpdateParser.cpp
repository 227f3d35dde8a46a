#include "parsing/UpdateParser.h"

#include "parsing/ReplyScan.h"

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
    m_entryKey = head.header;
    return KxScanTagged(text, head.position, kUpdateTags, *this) ? 0 : 1;
}

// Index in updateList of the entry for m_entryKey, or -1. Caller holds storeLock.
int CUpdateParser::FindEntry(CDataStore& store) {
    auto& list = store.updateList;
    if (m_indexedStore != &store || m_indexedSize != list.GetSize()) {
        m_index.clear();
        for (int i = 0; i < list.GetSize(); ++i) m_index.emplace(list[i].key, i);  // the first entry of a key wins
        m_indexedStore = &store;
        m_indexedSize = list.GetSize();
    }
    auto found = m_index.find(m_entryKey);
    return found == m_index.end() ? -1 : found->second;
}

int CUpdateParser::Apply(CDataStore& store) {
    USER_QX_DATA::updateItem item{m_entryKey, m_tag2, m_tag1, m_tag3, m_tag33, 1};
    CLockGuard guard(store.storeLock);
    int at = FindEntry(store);
    if (at >= 0) {
        item.count = store.updateList[at].count + 1;
        store.updateList[at] = item;
    } else {
        m_index.emplace(m_entryKey, store.updateList.Add(item));
        m_indexedSize = store.updateList.GetSize();
    }
    store.replyState = kReplyState;
    ++store.dataId;  // the dispatcher's own increment after the item applies the wrap
    return 0;
}
