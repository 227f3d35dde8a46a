#include "parsing/CustomQueryParser.h"

#include "parsing/ReplyScan.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"

namespace {
const KxTagField<CCustomQueryParser> kCustomQueryTags[] = {
    {457, &CCustomQueryParser::m_queryName},
    {0, &CCustomQueryParser::m_key},
    {609, &CCustomQueryParser::m_value},
    {11, &CCustomQueryParser::m_accountTypeText},
};
}  // namespace

int CCustomQueryParser::Parse(const CString& message) {
    std::string_view text = message.View();
    KxMessageHead head;
    if (!KxScanHead(text, kName, true, head)) return 1;
    // Later parts are refused before their pairs are read, so they leave
    // nothing behind for the next answer.
    if (KxParsePartCounter(head.header).part != 1) return 1;
    return KxScanTagged(text, head.position, kCustomQueryTags, *this) ? 0 : 1;
}

// A ratio of a contract already kept is replaced; a new one needs room. The
// map is searched only at the cap (or while its cap is logged, which a new
// ratio with room clears): below it every ratio has room.
bool CCustomQueryParser::RoomFor(const CMapStringToString& ratios, IStoreNotes* notes) {
    const int cap = KxStoreCaps().keyedRows.load(std::memory_order_relaxed);
    if (ratios.GetCount() < cap && !m_capLogged) return true;
    CString known;
    if (ratios.Lookup(m_key.GetString(), known)) return true;
    return KxRoomForRow(ratios.GetCount(), cap, m_capLogged, "the margin ratio map", notes);
}

int CCustomQueryParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    CLockGuard guard(store.storeLock);
    KxSetReplyState(store, kReplyState);
    if (m_queryName == "GetMarginRatio") {
        if (!m_key.IsEmpty() && !m_value.IsEmpty() && RoomFor(store.ratioMap, storeRows.notes)) store.ratioMap.SetAt(m_key, m_value);
    } else if (m_queryName == "GetAccountInfo") {
        store.accountType = KxLeadingInt(m_accountTypeText.View());
    }
    return 0;
}
