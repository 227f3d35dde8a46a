#pragma once

#include "kestrix/Records.h"
#include "parsing/ReplyParser.h"
#include "store/StoreCaps.h"

// The paged answer to an order history query: one order per "history"
// message, written straight into the store's history rows. The counter and
// historyFlag announce every page.
class CHistoryParser : public CReplyParser {
public:
    CString GetName() override { return "history"; }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    USER_QX_DATA::historyItem values;  // tag 400 fills tag400 and tag400Repeat; spare stays empty
    int pageNo = 0;
    int pageCount = 0;

private:
    CPagedRowCap m_cap{kPagedHistory, "a paged history reply"};  // the reply's rows against the row cap
};
