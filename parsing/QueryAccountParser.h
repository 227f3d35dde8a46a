/*
 * Declares the parser that holds an account summary between its scan and its publication, with the
 * figures kept as the text received.
 */
#pragma once

#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"

// "queryaccount": the account summary. Publishes the nine account figures and
// advances accountInfo.id.
class CQueryAccountParser : public CReplyParser {
public:
    static constexpr const char* kName = "queryaccount";
    static constexpr int kReplyState = kReplyAccount;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    // Each number below is the tag that fills the member. A summary lacking a tag leaves the
    // previous text, which Apply publishes again.
    CString m_tag186;           // 186
    CString m_tag185;           // 185
    CString m_balance;          // 156
    CString m_tradingLimit;     // 155
    CString m_tag604;           // 604
    CString m_tag996;           // 996
    CString m_tag606;           // 606
    CString m_webTradingLimit;  // 468
    CString m_tag607;           // 607
};
