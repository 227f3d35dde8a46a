#pragma once

#include <cstdint>

#include "engine/PagedAnswer.h"
#include "engine/ReloadWatch.h"
#include "kestrix/DataStore.h"
#include "store/StoreRows.h"

// The store as it was before a reload's queries went out: what each of
// their answers is judged against.
// The request kinds (tag 9) an error answering each query carries, as the
// reload watch keeps them (upper case).
inline constexpr const char* kOrdersKind = "QUERYSUBORDER";
inline constexpr const char* kPositionsKind = "POSITION";
inline constexpr const char* kAccountKind = "QUERYACCOUNT";
inline constexpr const char* kHistoryKind = "HISTORY";
inline constexpr const char* kFillsKind = "QUERYTRADE";

struct CReloadBefore {
    CReloadBefore(CDataStore& store, CStoreRows& rows);
    CPagedAnswer positions;
    CPagedAnswer fills;
    CPagedAnswer history;
    uint64_t mark = 0;
};

// Each reload query's own answer, as the store and the reload watch show it
// since before: its data complete, or an error to its kind (tag 9). An error
// 130 ("no data") answers its own query only; any other error refuses the
// reload. The working orders (images without a page count) are in once the
// positions' answer, sent after them, is. The live reload (engine/Reload)
// and a replay of its log (engine/ReplayFeed) judge by the same answers.
// Each read takes the store's locks for a moment; none is held between them.
class CReloadAnswers {
public:
    CReloadAnswers(CDataStore& store, CReloadWatch& watch, const CReloadBefore& before)
        : m_store(store), m_watch(watch), m_before(before) {}

    // Each until its last page (CPagedAnswer); the account until its summary.
    bool Positions();
    bool Fills();
    bool History();
    bool Account();
    // Every query answered.
    bool All() { return Positions() && Account() && History() && Fills(); }

    // The first query answered by an error other than "no data" (its request
    // kind, upper case), or null.
    const char* Refused();
    // Once every query is answered, the store takes what the answers say: the
    // fills are emptied when their query was answered "no data" (those held
    // from before are no longer the account's), and the book's orders the
    // history lists take their final status. dropped: as KxSettleFromHistory.
    void Settle(CStoreRows& rows, int* dropped = nullptr);

private:
    bool Errored(const char* kind) { return m_watch.ErrorCodeFor(kind) >= 0; }
    bool AppliedSince(int kind);
    bool Paged(int kind, const CPagedAnswer& pages) { return AppliedSince(kind) && pages.Complete(m_store); }

    CDataStore& m_store;
    CReloadWatch& m_watch;
    const CReloadBefore& m_before;
};
