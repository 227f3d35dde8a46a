#pragma once

#include "capi/Handles.h"

// The record families of the C interface as data: how each is copied out of
// an engine into a snapshot of text cells, and which change counter tells
// that it moved.

struct KxCFamily {
    int family;
    void (*copy)(CKestrix& engine, kx_snapshot& out);
    int (*counter)(CKestrix& engine);
};

// The row of a family code; null when there is none.
const KxCFamily* KxCFindFamily(int family);
