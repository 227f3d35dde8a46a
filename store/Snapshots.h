#pragma once

#include "kestrix/CMap.h"
#include "kestrix/RecursiveLock.h"

// How the host's snapshots copy a family out of the store. Nothing is removed
// by reading.

// Whether a paged family's copy also takes rowCount, the page total of the
// latest reply, so a host can tell a complete list (as many rows as rowCount)
// from one still growing.
enum KxRowCount { kKxRowsOnly, kKxWithRowCount };

// A list family: empty leaves out's rows alone and reports id 0; otherwise
// out ends with exactly the store's rows and its counter. Takes lock.
template <class Family>
int KxCopyRows(CRecursiveLock& lock, const Family& family, Family& out, KxRowCount rowCount = kKxRowsOnly) {
    CLockGuard guard(lock);
    if (family.rows.IsEmpty()) {
        out.id = 0;
        return 0;
    }
    out.rows.Copy(family.rows);
    out.id = family.id;
    if constexpr (requires { out.rowCount; }) {
        if (rowCount == kKxWithRowCount) out.rowCount = family.rowCount;
    }
    return 1;
}

// out's map takes every pair of source; keys only in out stay. The caller
// holds the lock that guards source.
inline void KxMergeMap(const CMapStringToString& source, CMapStringToString& out) {
    CString key;
    CString value;
    for (POSITION pos = source.GetStartPosition(); pos != nullptr;) {
        source.GetNextAssoc(pos, key, value);
        out.SetAt(key, value);
    }
}

// Keeps the rows of snapshot whose status keep accepts: out ends with those
// rows and the snapshot's counter. An empty snapshot reports id 0 and leaves
// out's rows alone.
template <class Orders, class Keep>
int KxFilterRows(Orders& snapshot, Orders& out, Keep keep) {
    if (snapshot.rows.IsEmpty()) {
        out.id = 0;
        return 0;
    }
    out.rows.RemoveAll();
    for (auto& item : snapshot.rows)
        if (keep(item.status)) out.rows.Add(item);
    out.id = snapshot.id;
    return 1;
}
