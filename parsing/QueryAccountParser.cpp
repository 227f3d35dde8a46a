/*
 * Scans an account summary into the parser's own strings through a tag table, then copies them to
 * the store's account record. Parse touches no shared state; Apply does, under the record's lock.
 */
#include "parsing/QueryAccountParser.h"

#include "parsing/ReplyScan.h"
#include "store/ReplyState.h"
#include "store/ChangeCounter.h"

namespace {
const KxTagField<CQueryAccountParser> kQueryAccountTags[] = {
    {186, &CQueryAccountParser::m_tag186},  {185, &CQueryAccountParser::m_tag185},
    {156, &CQueryAccountParser::m_balance}, {155, &CQueryAccountParser::m_tradingLimit},
    {604, &CQueryAccountParser::m_tag604},  {996, &CQueryAccountParser::m_tag996},
    {606, &CQueryAccountParser::m_tag606},  {468, &CQueryAccountParser::m_webTradingLimit},
    {607, &CQueryAccountParser::m_tag607},
};
}  // namespace

int CQueryAccountParser::Parse(const CString& message) {
    return KxParseTagged(message.View(), kName, kQueryAccountTags, *this);
}

int CQueryAccountParser::Apply(CDataStore& store, CStoreRows&) {
    {
        USER_QX_DATA::accountInfo& info = store.accountInfo;
        CLockGuard guard(info.lock);
        info.tradingLimit = m_tradingLimit;
        info.balance = m_balance;
        info.tag185 = m_tag185;
        info.tag186 = m_tag186;
        info.tag607 = m_tag607;
        info.tag996 = m_tag996;
        info.tag606 = m_tag606;
        info.tag604 = m_tag604;
        info.webTradingLimit = m_webTradingLimit;
        // Advanced under the same lock as the figures, so a reader holding info.lock sees a
        // counter that matches them.
        KxAdvanceCounter(info.id);
    }
    // Set after the block has released info.lock, so the two steps are not one atomic change.
    KxSetReplyState(store, kReplyState);
    return 0;
}
