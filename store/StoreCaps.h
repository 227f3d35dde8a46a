#pragma once

#include <atomic>

#include "store/StoreNotes.h"

// How many rows the store keeps of what servers send, so a server that sends
// without end cannot take all the host's memory. Process-wide; any thread
// sets them, the worker reads them as it stores.
struct CStoreCaps {
    static constexpr int kDefaultOrders = 2000000;     // rows of the order book
    static constexpr int kDefaultPagedRows = 100000;   // rows of one paged reply (positions, history, fills, BOD)
    // Rows of each table keyed by a name the server chooses: currencies,
    // update keys, margin ratios. An account has a few dozen of each.
    static constexpr int kDefaultKeyedRows = 100000;

    std::atomic<int> orders{kDefaultOrders};
    std::atomic<int> pagedRows{kDefaultPagedRows};
    std::atomic<int> keyedRows{kDefaultKeyedRows};
};

CStoreCaps& KxStoreCaps();

// Notes whether a table (named by what) had room for a row under cap. The
// first row refused logs one line (and tells notes, IStoreNotes::CapReached,
// unless null) and sets logged; a row stored clears it, so the log gets one
// line each time the cap is reached, not one per row. Returns room. Worker
// thread; logged belongs to the caller.
bool KxNoteRoom(bool room, int cap, bool& logged, const char* what, IStoreNotes* notes);

// Whether a table of size rows may take one more under cap, noted as above.
inline bool KxRoomForRow(int size, int cap, bool& logged, const char* what, IStoreNotes* notes) {
    return KxNoteRoom(size < cap, cap, logged, what, notes);
}

// One paged reply's rows against the row cap, kept by the parser of its
// family (worker thread). A reply cut at the cap still completes: once its
// last page came, the row count a host compares its rows with is the number
// kept, and the engine hears how many were dropped.
class CPagedRowCap {
public:
    // The cap of family's replies, named by what in the log (its line says
    // what "reached its cap").
    CPagedRowCap(KxPagedFamily family, const char* what) : m_family(family), m_what(what) {}

    // Whether a row may join a reply that holds size rows (firstPage: the
    // row starts a new reply); the first row refused logs the cap once and
    // tells notes.
    bool Room(bool firstPage, int size, IStoreNotes* notes);
    // The row count to store after a page: the announced count, or, after
    // the last page of a reply that dropped rows, the rows kept.
    int RowCount(int announced, int kept, bool lastPage) const { return lastPage && m_dropped > 0 ? kept : announced; }
    // Tells notes (StoreNotes.h; null: nobody) what the page left out, only
    // when that changed: a count other than the one told last (a first page
    // resets it), or the last page of a reply cut at the cap, once a reply:
    // pages without a counter are each a last page and no first page ever
    // comes, so a cut is reported for the first of them only, until a first
    // page starts another reply. A reply that fits tells nothing but its
    // first page's 0 after a reply that was cut.
    void Tell(bool lastPage, IStoreNotes* notes);

private:
    const KxPagedFamily m_family;
    const char* const m_what;  // a literal
    bool m_logged = false;     // the cap was reached and logged
    int m_dropped = 0;         // rows of the current reply dropped so far
    int m_told = 0;            // the count notes were told last
    bool m_cutTold = false;    // the current reply's cut was told as its end
};
