#pragma once

#include "capi/Handles.h"

// The record families of the C interface as data: how each is copied out of
// an engine into a snapshot of text cells, and which change counter tells
// that it moved.

// One column of a family: its name and what it holds (kx_column_type).
struct KxCColumn {
    const char* name;
    int type;
};

struct KxCFamily {
    int family;
    void (*copy)(CKestrix& engine, kx_snapshot& out);  // the cells, row after row, in the order of columns
    int (*counter)(CKestrix& engine);
    const KxCColumn* columns;
    size_t columnCount;
};

// The row of a family code; null when there is none.
const KxCFamily* KxCFindFamily(int family);
