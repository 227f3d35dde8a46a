#pragma once

#include "kestrix/CMap.h"
#include "kestrix/RecursiveLock.h"
#include "store/SharedRows.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// How the host's snapshots copy a family out of the store. Nothing is removed
// by reading.

// Whether a paged family's copy also takes rowCount, the page total of the
// latest reply, so a host can tell a complete list (as many rows as rowCount)
// from one still growing.
enum KxRowCount { kKxRowsOnly, kKxWithRowCount };

// A reference to rows shared copy-on-write, taken under the lock that guards
// them, to be read after it is released: no row is copied.
template <class Row>
CSharedRows<Row> KxShareRows(CRecursiveLock& lock, const CSharedRows<Row>& rows) {
    CLockGuard guard(lock);
    return rows;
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

// A list family, its rows shared copy-on-write (the order book, fills, order
// history, positions, beginning-of-day positions): under lock only a reference to the rows and the family's
// counter (and rowCount when asked) are taken, whatever the number of rows;
// the rows that keep accepts (all when keep is null) are copied into out
// after the lock is released, in order. Empty leaves out's rows alone and
// reports id 0; otherwise out ends with exactly those rows and the family's
// counter. A copy that cannot be allocated answers 0 with out as it was,
// never throws.
template <class Row, class Family, class Keep = std::nullptr_t>
int KxCopySharedRows(CRecursiveLock& lock, const CSharedRows<Row>& rows, const Family& family, Family& out,
                     KxRowCount rowCount = kKxRowsOnly, Keep keep = nullptr) try {
    CSharedRows<Row> view;
    int id = 0;
    int count = 0;
    {
        CLockGuard guard(lock);
        if (rows.IsEmpty()) {
            out.id = 0;
            return 0;
        }
        view = rows;
        id = family.id;
        if constexpr (requires { family.rowCount; }) count = family.rowCount;
    }
    if constexpr (std::is_same_v<Keep, std::nullptr_t>)
        view.CopyTo(out.rows);
    else
        view.CopyTo(out.rows, keep);
    out.id = id;
    if constexpr (requires { out.rowCount; }) {
        if (rowCount == kKxWithRowCount) out.rowCount = count;
    }
    return 1;
} catch (...) {  // out of memory
    return 0;
}
