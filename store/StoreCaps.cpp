#include "store/StoreCaps.h"

#include <cstdio>

#include "logging/EventLog.h"
#include "store/StoreNotes.h"

namespace {

thread_local KxCapReachedObserver t_observer = nullptr;
thread_local void* t_observerContext = nullptr;

}  // namespace

void KxSetCapReachedObserver(KxCapReachedObserver observer, void* context) {
    t_observer = observer;
    t_observerContext = context;
}

CStoreCaps& KxStoreCaps() {
    static CStoreCaps caps;
    return caps;
}

bool KxNoteRoom(bool room, int cap, bool& logged, const char* what) {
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
        if (t_observer != nullptr) t_observer(line, t_observerContext);
    }
    return false;
}

bool CPagedRowCap::Room(bool firstPage, int size, const char* what) {
    if (firstPage) m_dropped = 0;
    const int cap = KxStoreCaps().pagedRows.load(std::memory_order_relaxed);
    const bool room = KxRoomForRow(size, cap, m_logged, what);
    if (!room) ++m_dropped;
    return room;
}

void CPagedRowCap::Tell(int family, bool lastPage) const {
    if (IStoreNotes* notes = KxStoreNotes())
        notes->PageApplied(static_cast<KxPagedFamily>(family), m_dropped, lastPage);
}
