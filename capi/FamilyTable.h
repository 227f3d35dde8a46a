#pragma once

#include <span>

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
    const char* name;  // the kx_family name in lower case without KX_ ("working_orders")
    void (*copy)(CKestrix& engine, kx_snapshot& out);  // the cells, row after row, in the order of columns
    int (*counter)(CKestrix& engine);
    const KxCColumn* columns;
    size_t columnCount;
};

// The row of a family code; null when there is none.
const KxCFamily* KxCFindFamily(int family);

// Every family, in the order of their codes.
std::span<const KxCFamily> KxCFamilies();

// The family's column names, then its cells and id, into out (empty before).
void KxCCopyFamily(const KxCFamily& family, CKestrix& engine, kx_snapshot& out);
