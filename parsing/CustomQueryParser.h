#pragma once

#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"

// "customquery": answers to the custom queries. "GetMarginRatio" sets one
// margin ratio; "GetAccountInfo" sets the account type. Only part 1 of an
// answer is taken.
class CCustomQueryParser : public CReplyParser {
public:
    static constexpr const char* kName = "customquery";
    static constexpr int kReplyState = kReplyCustomQuery;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CString m_queryName;        // 457
    CString m_key;              // 0
    CString m_value;            // 609
    CString m_accountTypeText;  // 11

private:
    bool RoomFor(const CMapStringToString& ratios, IStoreNotes* notes);

    bool m_capLogged = false;  // the ratio map's cap was logged since a ratio was last added
};
