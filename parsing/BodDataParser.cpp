/*
 * Collects a beginning-of-day answer that arrives one position per message. Parse stores the
 * fields and the part counter, and Apply adds them as a row under storeLock. Part 1 of 3 clears
 * the old rows, and part 3 of 3 marks the answer complete.
 */
#include "parsing/BodDataParser.h"

#include "parsing/ReplyScan.h"
#include "store/ReplyState.h"
#include "store/StoreCaps.h"
#include "store/StoreNotes.h"
#include "store/ChangeCounter.h"

namespace {
const KxTagField<CBodDataParser> kBodDataTags[] = {
    {0, &CBodDataParser::m_contract},
    {4, &CBodDataParser::m_quantity},
    {115, &CBodDataParser::m_price},
};
}  // namespace

int CBodDataParser::Parse(const CString& message) {
    std::string_view text = message.View();
    KxMessageHead head;
    if (!KxScanHead(text, kName, true, head)) return 1;
    KxPartCounter counter = KxParsePartCounter(head.header);
    m_part = counter.part;
    m_partCount = counter.total;
    return KxScanTagged(text, head.position, kBodDataTags, *this) ? 0 : 1;
}

int CBodDataParser::Apply(CDataStore& store, CStoreRows& storeRows) {
    USER_QX_DATA::bodPositionItem item{m_contract, m_quantity, m_price};
    CLockGuard guard(store.storeLock);
    USER_QX_DATA::bodPosition& bod = store.bodPosition;
    CSharedRows<USER_QX_DATA::bodPositionItem>& rows = storeRows.bodRows;
    // Clearing comes before the cap check, so that a new answer is measured from size 0 and not
    // from the previous answer's rows.
    if (m_part == 1) rows.Clear();
    if (m_cap.Room(m_part == 1, rows.GetSize(), storeRows.notes)) rows.Add(item);
    // A counter without "/" reads as part 0, which never completes an answer.
    const bool last = m_part == m_partCount && m_part != 0;
    bod.rowCount = m_cap.RowCount(m_partCount, rows.GetSize(), last);
    m_cap.Tell(last, storeRows.notes);
    KxSetReplyState(store, kReplyState);
    if (last) bod.requested = 1;
    // Moves on every part, even one whose row was not added; requested is what tells a complete
    // answer from a partial one.
    KxAdvanceCounter(bod.id);
    return 0;
}
