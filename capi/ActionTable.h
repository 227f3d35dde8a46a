#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "kestrix/Actions.h"
#include "kestrix/kestrix_c.h"

// The request types of the C interface as data: for each type code, the
// engine's action class and its fields by name. A text field is a CString of
// the action, a number field an int; a result field is written from the
// answer; a required text field must not be empty for the C interface to
// send the request. "error_code" and "error_text" (results) belong to every
// type and come last.

struct KxCField {
    const char* name;
    CString* (*text)(CAction& action);  // null for a number field
    int* (*number)(CAction& action);    // null for a text field
    int flags;                          // KX_FIELD_RESULT, KX_FIELD_REQUIRED (KX_FIELD_NUMBER follows from number)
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

// The flags of a field as the C interface reports them (KX_FIELD_...).
int KxCFieldFlags(const KxCField& field);

// The first required field of the action that is empty; null when none is.
const KxCField* KxCMissingField(const KxCActionType& type, CAction& action);
