#pragma once

#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

// The replies that come one row per page, "k/N" in their head: positions,
// fills, history and beginning-of-day positions. A query of one of them is
// answered once its reply's last page is in, not by its first: until then
// the host's copy holds part of a list. A reply cut at the paged row cap
// (StoreCaps) counts as complete once the cap is full: the rest could never
// be kept.
//
// Noted before the query goes out; read with no store lock held (each read
// takes its family's lock, then storeLock).
class CPagedAnswer {
public:
    // How far the latest reply of the family has come.
    struct CProgress {
        int rows = 0;   // rows kept of it so far
        int total = 0;  // rows it has (its N), 0 while no page says (positions before the last page)
        bool complete = false;
    };

    // replyKind: the kind the query waits for (KxReplyKind); the other kinds are not paged.
    // storeRows: the rows kept beside store, which the reply's pages fill.
    CPagedAnswer(int replyKind, CDataStore& store, CStoreRows& storeRows);

    // Whether the kind is one of the four paged families.
    bool Paged() const { return m_family != kNone; }
    // Whether the latest reply has its last page in (true for a kind not paged).
    // Positions: the published rows changed since the note, as the last page
    // publishes them; the others: as many rows as the page total, or the cap.
    CProgress Progress(CDataStore& store) const;
    bool Complete(CDataStore& store) const { return Progress(store).complete; }

private:
    enum Family { kNone, kPositions, kFills, kHistory, kBod };
    CStoreRows* m_rows;
    Family m_family = kNone;
    int m_positionId = 0;  // position.id when noted
};

// "3 of 5 rows": what a partial answer says it holds (total 0: "3 rows, the last page missing").
void KxPartialText(const CPagedAnswer::CProgress& progress, char* to, int size);
