#pragma once

#include "kestrix/Records.h"
#include "parsing/ReplyParser.h"
#include "store/StoreCaps.h"

// The paged answer to a fill query: one fill per "querytrade" message,
// written straight into the store's fill rows. The counter advances once per
// complete reply.
class CQueryTradeParser : public CReplyParser {
public:
    CString GetName() override { return "querytrade"; }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    USER_QX_DATA::tradeItem values;
    int pageNo = 0;
    int pageCount = 0;

private:
    CPagedRowCap m_cap{kPagedFills, "a paged fill reply"};  // the reply's rows against the row cap
};
