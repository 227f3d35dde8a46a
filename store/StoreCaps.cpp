/*
 * Counts the rows refused at a cap and reports them without repeating itself. Room is asked for
 * each row and adds to m_dropped; Tell, called once the page's rows are in, passes that count on.
 */
#include "store/StoreCaps.h"

#include <cstdio>

#include "logging/EventLog.h"
#include "store/StoreNotes.h"

CStoreCaps& KxStoreCaps() {
    static CStoreCaps caps;
    return caps;
}

bool KxNoteRoom(bool room, int cap, bool& logged, const char* what, IStoreNotes* notes) {
    if (room) {
        logged = false;
        return true;
    }
    if (!logged) {
        logged = true;
        char line[160];
        std::snprintf(line, sizeof line, "Store: %s reached its cap of %d rows; further rows are not stored", what,
                      cap);
        KxLogEvent(line);
        if (notes != nullptr) notes->CapReached(line);
    }
    return false;
}

bool CPagedRowCap::Room(bool firstPage, int size, IStoreNotes* notes) {
    if (firstPage) {
        m_dropped = 0;
        m_cutTold = false;
    }
    const int cap = KxStoreCaps().pagedRows.load(std::memory_order_relaxed);
    const bool room = KxRoomForRow(size, cap, m_logged, m_what, notes);
    if (!room) ++m_dropped;
    return room;
}

void CPagedRowCap::Tell(bool lastPage, IStoreNotes* notes) {
    // With a cap of 100, a single last page of 130 rows leaves m_dropped at 30: notes hear 30 and
    // true, and a second call returns without telling.
    const bool cutEnds = lastPage && m_dropped > 0 && !m_cutTold;
    if (m_dropped == m_told && !cutEnds) return;
    m_told = m_dropped;
    m_cutTold = m_cutTold || cutEnds;
    if (notes != nullptr) notes->PageApplied(m_family, m_dropped, cutEnds);
}
