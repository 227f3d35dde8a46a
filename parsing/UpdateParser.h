#pragma once

#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"
#include "store/RowIndex.h"

// "update": a key (the header token) and four values. The store keeps one
// entry per key in updateList, counting the updates received for it.
class CUpdateParser : public CReplyParser {
public:
    static constexpr const char* kName = "update";
    static constexpr int kReplyState = kReplyUpdate;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CString m_entryKey;  // header token
    CString m_tag2;      // 2
    CString m_tag1;      // 1
    CString m_tag3;      // 3
    CString m_tag33;     // 33

private:
    // Where each key sits in the updateList this parser writes, so an update
    // does not scan the list.
    KxRowIndex<USER_QX_DATA::updateItem, &USER_QX_DATA::updateItem::key> m_index;
    bool m_capLogged = false;  // the update list's cap was logged since a key was last added
};
