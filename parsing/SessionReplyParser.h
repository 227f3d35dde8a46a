#pragma once

#include <string_view>

#include "kestrix/CArray.h"
#include "parsing/ReplyParser.h"

// What "session" and "session_its" replies share: the same fields and the same
// scan; they differ only in their name and the reply state they publish.
class CSessionReplyParser : public CReplyParser {
public:
    CSessionReplyParser(const char* name, int replyState) : m_name(name), m_replyState(replyState) {}

    CString GetName() override { return CString(m_name); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CString m_sessionId;      // 0
    CString m_userId;         // 13
    CString m_field22;        // 22, kept only
    CString m_field191;       // 191
    CString m_field200;       // 200, kept only
    CStringArray m_keywords;  // every distinct order type a tag above 200 named, in arrival order

private:
    void AddKeyword(std::string_view keyword);

    const char* m_name;
    int m_replyState;
};
