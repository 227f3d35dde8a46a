#pragma once

#include "kestrix/Records.h"
#include "parsing/ReplyParser.h"
#include "store/ReplyKind.h"
#include "store/RowIndex.h"

// "image|ACC": the figures of one currency of the account. Replaces the
// store's entry for that currency or appends a new one; advances
// accountInfo.id.
class CAccountImageParser : public CReplyParser {
public:
    static constexpr const char* kName = "image|ACC";
    static constexpr int kReplyState = kReplyAccount;

    CString GetName() override { return CString(kName); }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    CQX_Currency m_currency;
    bool m_capLogged = false;  // the currency table's cap was logged since a currency was last added

private:
    // Where each currency sits in the store's list, so an image does not scan it.
    KxRowIndex<CQX_Currency, &CQX_Currency::currency, CSharedRows<CQX_Currency>> m_index;
};
