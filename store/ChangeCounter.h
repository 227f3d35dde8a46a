#pragma once

// A family's change counter runs 1, 2, ..., 32001 and then 1 again; 0 means
// unchanged since the last reset.

// A counter above 32000 starts again from 0.
inline int KxWrapChangeId(int id) { return id > 32000 ? 0 : id; }

// The value after one more change.
inline int KxNextChangeId(int id) { return KxWrapChangeId(id) + 1; }

// Advances a counter in place.
inline void KxAdvanceCounter(int& id) { id = KxNextChangeId(id); }
