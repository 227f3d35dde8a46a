#include "store/StoreCaps.h"

#include <cstdio>

#include "logging/EventLog.h"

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
        std::snprintf(line, sizeof line, "Store: %s reached its cap of %d rows; further rows are not stored", what, cap);
        KxLogEvent(line);
    }
    return false;
}
