/*
 * Turns a message such as password|25|abc| into m_password = "abc", then publishes it together
 * with the change flag, the counter and the reply state under one hold of storeLock.
 */
#include "parsing/PasswordParser.h"

#include "parsing/ReplyScan.h"
#include "store/ReplyState.h"

namespace {
const KxTagField<CPasswordParser> kPasswordTags[] = {{25, &CPasswordParser::m_password}};
}

int CPasswordParser::Parse(const CString& message) {
    return KxParseTagged(message.View(), kName, kPasswordTags, *this);
}

int CPasswordParser::Apply(CDataStore& store, CStoreRows&) {
    CLockGuard guard(store.storeLock);
    store.accountPwd = m_password;
    store.changePwd = 1;
    ++store.dataId;  // the dispatcher's own increment after the item applies the wrap
    KxSetReplyState(store, kReplyState);
    return 0;
}
