/*
 * Publishes an error reply's kind, code and text in the store, then tells the notes sink if there
 * is one. For the no-data code it goes on to look up the request kind in a table and runs the
 * matching reset, so results of an earlier query do not pass for an answer to this one. A kind
 * that is not in the table resets nothing.
 */
#include "parsing/ErrorParser.h"

#include <string_view>

#include "parsing/ReplyScan.h"
#include "store/StoreNotes.h"
#include "store/ReplyState.h"

namespace {

const KxTagField<CErrorParser> kErrorTags[] = {
    {9, &CErrorParser::m_requestKind},
    {25, &CErrorParser::m_text},
    {39, &CErrorParser::m_code},
};

// Each reset takes its own lock, with no other lock held.
void ResetPositions(CDataStore& store, CStoreRows& storeRows) {
    CLockGuard guard(store.position.lock);
    storeRows.positionRows.RemoveAll();  // the pending rows and rowCount stay
    store.position.id = 0;
}

void ResetAccount(CDataStore& store, CStoreRows&) {
    CLockGuard guard(store.accountInfo.lock);
    store.accountInfo.id = -1;
}

void ResetBodData(CDataStore& store, CStoreRows&) {
    CLockGuard guard(store.storeLock);
    store.bodPosition.requested = -1;
}

struct NoDataReset {
    // Compared exactly with the upper-cased request kind, so an entry in lower case would never
    // match.
    std::string_view requestKind;  // upper case
    void (*reset)(CDataStore&, CStoreRows&);
};

constexpr NoDataReset kNoDataResets[] = {
    {"POSITION", ResetPositions},
    {"QUERYACCOUNT", ResetAccount},
    {"BODDATA", ResetBodData},
};

}  // namespace

int CErrorParser::Parse(const CString& message) { return KxParseTagged(message.View(), kName, kErrorTags, *this); }

int CErrorParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    {
        // This scope must end before the table is walked: ResetBodData takes storeLock itself, and
        // the other resets take their own locks.
        CLockGuard guard(store.storeLock);
        store.errorType = m_requestKind;
        store.errorCode = m_code;
        store.errorText = m_text;
        KxSetReplyState(store, kReplyState);
    }
    if (IStoreNotes* notes = storeRows.notes) notes->ErrorReply(m_requestKind, m_code);
    // With code "130" and kind "position" the kind becomes "POSITION" and ResetPositions runs;
    // with another code the work ends here.
    if (KxLeadingInt(m_code.View()) != kNoDataCode) return 0;
    m_requestKind.MakeUpper();  // the store keeps the kind as received
    for (const NoDataReset& entry : kNoDataResets) {
        if (m_requestKind.View() == entry.requestKind) {
            entry.reset(store, storeRows);
            break;
        }
    }
    return 0;
}
