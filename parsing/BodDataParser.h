#pragma once

#include "parsing/ReplyParser.h"
#include "store/StoreCaps.h"
#include "store/ReplyKind.h"

// "boddata": one beginning-of-day position per message, numbered i/n. The
// first part starts the rows afresh; part n of n completes the answer.
class CBodDataParser : public CReplyParser {
public:
    static constexpr const char* kName = "boddata";
    static constexpr int kReplyState = kReplyBodData;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CString m_contract;  // 0
    CString m_quantity;  // 4
    CString m_price;     // 115
    int m_part = 0;
    int m_partCount = 0;

private:
    CPagedRowCap m_cap{kPagedBodPositions, "a paged beginning-of-day reply"};  // the reply's rows against the row cap
};
