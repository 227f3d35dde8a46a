#pragma once

#include "kestrix/Records.h"
#include "parsing/ReplyParser.h"
#include "store/StoreCaps.h"

// The paged answer to a position query: one position per "position" message.
// Pages are collected in the store's positionPending; positionRows becomes
// them in one step when the last page arrives (a reference to the same
// shared rows, not a copy).
class CPositionParser : public CReplyParser {
public:
    struct Values {
        CString contract;  // 0
        CString tag38;     // 38: read, not used
        CString quantity;  // 4
        CString price;     // 115
    };

    CString GetName() override { return "position"; }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    Values values;
    int pageNo = 0;
    int pageCount = 0;

private:
    CPagedRowCap m_cap{kPagedPositions, "a paged position reply"};  // the reply's rows against the row cap
};
