#include "parsing/SessionReplyParser.h"

#include <string_view>

#include "parsing/ReplyScan.h"
#include "store/ReplyState.h"

namespace {

const KxTagField<CSessionReplyParser> kSessionTags[] = {
    {0, &CSessionReplyParser::m_sessionId},  {13, &CSessionReplyParser::m_userId},
    {22, &CSessionReplyParser::m_field22},   {25, &CSessionReplyParser::m_text},
    {39, &CSessionReplyParser::m_code},      {191, &CSessionReplyParser::m_field191},
    {200, &CSessionReplyParser::m_field200},
};

// Tags above this one carry order-entry capability keywords.
constexpr int kLastPlainTag = 200;

// The order-entry capabilities a session can grant; any other keyword is ignored.
constexpr std::string_view kOrderTypes[] = {"OEStopL", "OEEnhanced", "OEAO", "OEFOK", "OEFAK", "OEMarketOrder"};

bool IsOrderType(std::string_view keyword) {
    for (std::string_view known : kOrderTypes)
        if (keyword == known) return true;
    return false;
}

}  // namespace

int CSessionReplyParser::Parse(const CString& message) {
    std::string_view text = message.View();
    KxMessageHead head;
    if (!KxScanHead(text, m_name, false, head)) return 1;
    bool closed = KxScanPairs(text, head.position, [this](int tag, std::string_view value) {
        if (KxAssignTag(kSessionTags, *this, tag, value)) return;
        if (tag > kLastPlainTag) AddKeyword(value);
    });
    return closed ? 0 : 1;
}

// Only the order types are kept, each once: any other keyword changes
// nothing, so the list never holds more than the known types and a reply
// costs the same whatever keywords a server invents.
void CSessionReplyParser::AddKeyword(std::string_view keyword) {
    if (!IsOrderType(keyword)) return;
    for (const CString& known : m_keywords)
        if (known.View() == keyword) return;
    m_keywords.Add(CString(keyword));
}

int CSessionReplyParser::Apply(CDataStore& store, CStoreRows&) {
    CLockGuard guard(store.storeLock);
    USER_QX_DATA::session& session = store.session;
    session.sessionId = m_sessionId;
    session.userId = m_userId;
    session.tag191 = m_field191;
    session.channel = "InternetTrade";
    // Every keyword collected since this parser was made is applied again, so
    // a cleared store gets back all capabilities granted earlier.
    for (const CString& keyword : m_keywords)
        session.orderTypes.SetAt(keyword, keyword);
    ++session.id;  // counts every session reply, without wrap
    KxSetReplyState(store, m_replyState);
    return 0;
}
