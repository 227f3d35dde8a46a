#pragma once

#include <unordered_map>

#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"

// "update": a key (the header token) and four values. The store keeps one
// entry per key in updateList, counting the updates received for it.
class CUpdateParser : public CReplyParser {
public:
    static constexpr const char* kName = "update";
    static constexpr int kReplyState = kReplyUpdate;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store) override;

    CString m_entryKey;  // header token
    CString m_tag2;      // 2
    CString m_tag1;      // 1
    CString m_tag3;      // 3
    CString m_tag33;     // 33

private:
    int FindEntry(CDataStore& store);

    // Position of each key in the updateList this parser writes, so an update
    // does not scan the list. Only this parser adds entries; when the list no
    // longer has the size it left (the store was cleared, or another store is
    // given), the index is rebuilt from the list.
    std::unordered_map<CString, int> m_index;
    const CDataStore* m_indexedStore = nullptr;
    int m_indexedSize = 0;
};
