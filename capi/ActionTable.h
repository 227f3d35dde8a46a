#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "kestrix/Actions.h"

// The request types of the C interface as data: for each type code, the
// engine's action class and its fields by name. A text field is a CString of
// the action, a number field an int; "error_code" and "error_text" belong to
// every type and come last.

struct KxCField {
    const char* name;
    CString* (*text)(CAction& action);  // null for a number field
    int* (*number)(CAction& action);    // null for a text field
};

struct KxCActionType {
    int type;
    std::unique_ptr<CAction> (*make)();
    const KxCField* fields;
    size_t count;
};

// The row of a type code; null when the C interface has no such type.
const KxCActionType* KxCFindActionType(int type);

// The type's field at index, its own fields first and then the common ones;
// null when index is out of range.
const KxCField* KxCFieldAt(const KxCActionType& type, int index);

// The number of fields of the type, common ones included.
int KxCFieldCount(const KxCActionType& type);

// The type's field of that name; null when there is none.
const KxCField* KxCFindField(const KxCActionType& type, const char* name);
