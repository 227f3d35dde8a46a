/*
 * Carries the number in a test message from Parse to Apply, which sets it as the store's reply
 * state.
 */
#include "tests/support/ReplyKindParser.h"

#include <cstdlib>

#include "store/ReplyState.h"

CString CReplyKindParser::GetName() { return "reply"; }

int CReplyKindParser::Parse(const CString& message) {
    const CString prefix = "reply|";
    if (!message.View().starts_with(prefix.View())) return 1;
    // atoi stops at the closing bar: "reply|3|" gives 3, and no digits give 0.
    m_kind = std::atoi(message.GetString() + prefix.GetLength());
    return 0;
}

int CReplyKindParser::Apply(CDataStore& store, CStoreRows&) {
    KxSetReplyState(store, m_kind);
    return 0;
}
