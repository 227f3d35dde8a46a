/*
 * Reads a session-end notice's text and code, then raises kickOut under storeLock.
 */
#include "parsing/LogoutParser.h"

#include "parsing/ReplyScan.h"

namespace {
const KxTagField<CLogoutParser> kLogoutTags[] = {{25, &CLogoutParser::m_text}, {39, &CLogoutParser::m_code}};
}

// Name() depends on m_disconnect, so that has to be set before a message is parsed.
int CLogoutParser::Parse(const CString& message) { return KxParseTagged(message.View(), Name(), kLogoutTags, *this); }

int CLogoutParser::Apply(CDataStore& store, CStoreRows&) {
    CLockGuard guard(store.storeLock);
    store.kickOut = 1;  // replyState is left as it was
    return 0;
}
