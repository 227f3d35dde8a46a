/*
 * C entry points that create an action for a type number, set and read its fields by name, and
 * list the fields a type has. A handle pairs a row of the type table with the object that row
 * makes, and a field found through the row carries the accessors that reach the member inside that
 * object. The setters and the getter share FieldFor, so they refuse a bad handle or name in the
 * same way. The listing calls need only a type number, no handle.
 */
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "capi/Handles.h"
#include "capi/LastError.h"
#include "capi/ValueRules.h"

// Building actions: a type, then fields by name, with the checks a request
// line needs made as each value is set, so a bad value is refused at once and
// nothing of it can ever be sent.

namespace {

// The field of the action's type, or a failure when there is none.
const KxCField* FieldFor(kx_action* action, const char* name, int& result) {
    // The handle is tested before its type is read. result is written only on failure, so callers
    // set it to KX_OK first.
    if (!KxCLive(action)) {
        result = KxCNotLive(action, "action");
        return nullptr;
    }
    if (name == nullptr) {
        result = KxCFail(KX_E_ARGUMENT, "null field name");
        return nullptr;
    }
    const KxCField* field = KxCFindField(*action->type, name);
    if (field == nullptr) result = KxCFail(KX_E_UNKNOWN, "no such field for this action type:", name);
    return field;
}

// The whole text must be one int: 12 and -5 pass, while an empty text, 12x, +12, a leading space
// or a number out of range fail. value may be changed even on failure, as 12x leaves 12 in it.
bool ParseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

}  // namespace

extern "C" {

KX_C_API kx_action* KX_CALL kx_action_create(int type) {
    return KxCGuard<kx_action*>(nullptr, [&]() -> kx_action* {
        const KxCActionType* row = KxCFindActionType(type);
        if (row == nullptr) {
            KxCFail(KX_E_UNKNOWN, "no such action type");
            return nullptr;
        }
        // The unique_ptr deletes the handle if make throws. release then passes it to the caller,
        // who gives it back through kx_action_free.
        auto handle = std::make_unique<kx_action>();
        handle->type = row;
        handle->action = row->make();
        return handle.release();
    });
}

// Null is accepted silently.
KX_C_API void KX_CALL kx_action_free(kx_action* action) {
    if (!KxCLive(action)) {
        if (action != nullptr) KxCNotLive(action, "action");  // freed twice: ignored
        return;
    }
    delete action;
}

// The type and the failure code come back through the same int.
KX_C_API int KX_CALL kx_action_type_of(const kx_action* action) {
    if (!KxCLive(action)) return KxCNotLive(action, "action");
    return action->type->type;
}

KX_C_API int KX_CALL kx_action_set(kx_action* action, const char* name, const char* value) {
    return KxCGuard(KX_E_FAILED, [&]() -> int {
        int result = KX_OK;
        const KxCField* field = FieldFor(action, name, result);
        if (field == nullptr) return result;
        if (value == nullptr) return KxCFail(KX_E_ARGUMENT, "null value for field", name);
        const std::string_view text(value);
        // A field with a number accessor is handled as a number; otherwise its text accessor is
        // used.
        if (field->number != nullptr) {
            // Parsed into a local first, so a refused text leaves the action's number as it was.
            int number = 0;
            if (!ParseInt(text, number)) return KxCFail(KX_E_BAD_VALUE, "not a whole number for field", name);
            *field->number(*action->action) = number;
            return KX_OK;
        }
        // Checked before the assignment, so a refused value leaves the earlier text in place.
        if ((result = KxCCheckValue(name, text)) != KX_OK) return result;
        *field->text(*action->action) = text;
        return KX_OK;
    });
}

KX_C_API int KX_CALL kx_action_set_int(kx_action* action, const char* name, int value) {
    return KxCGuard(KX_E_FAILED, [&]() -> int {
        int result = KX_OK;
        const KxCField* field = FieldFor(action, name, result);
        if (field == nullptr) return result;
        // Either kind of field takes an int: a text field stores its decimal digits, so -3 becomes
        // the text -3.
        if (field->number != nullptr)
            *field->number(*action->action) = value;
        else
            *field->text(*action->action) = std::string_view(std::to_string(value));
        return KX_OK;
    });
}

KX_C_API const char* KX_CALL kx_action_get(kx_action* action, const char* name) {
    return KxCGuard<const char*>(nullptr, [&]() -> const char* {
        int result = KX_OK;
        const KxCField* field = FieldFor(action, name, result);
        if (field == nullptr) return nullptr;
        // Points into the action's own text, so the caller must copy it before setting the field
        // again or freeing the action.
        if (field->text != nullptr) return field->text(*action->action)->GetString();
        // A number has no text to point at, so one is kept in the handle for each field and
        // outlives this call. It is rewritten only when the number has changed, which leaves a
        // pointer from an earlier get of the same value undisturbed.
        std::string& kept = action->numberTexts[field];
        if (std::string now = std::to_string(*field->number(*action->action)); now != kept) kept = std::move(now);
        return kept.c_str();
    });
}

KX_C_API int KX_CALL kx_action_field_count(int type) {
    const KxCActionType* row = KxCFindActionType(type);
    // An unknown type returns a failure code in place of the count, so callers must test for it
    // before looping.
    return row != nullptr ? KxCFieldCount(*row) : KxCFail(KX_E_UNKNOWN, "no such action type");
}

KX_C_API const char* KX_CALL kx_action_field_name(int type, int index) {
    const KxCActionType* row = KxCFindActionType(type);
    // The row is tested first because KxCFieldAt takes it by reference. An unknown type and an
    // index without a field both end as null.
    const KxCField* field = row != nullptr ? KxCFieldAt(*row, index) : nullptr;
    return field != nullptr ? field->name : nullptr;
}

KX_C_API int KX_CALL kx_action_field_flags(int type, int index) {
    const KxCActionType* row = KxCFindActionType(type);
    const KxCField* field = row != nullptr ? KxCFieldAt(*row, index) : nullptr;
    // One failure covers both causes, since field is null either way.
    if (field == nullptr) return KxCFail(KX_E_UNKNOWN, "no such action type or field");
    return KxCFieldFlags(*field);
}

KX_C_API int KX_CALL kx_action_field_is_number(int type, int index) {
    const KxCActionType* row = KxCFindActionType(type);
    const KxCField* field = row != nullptr ? KxCFieldAt(*row, index) : nullptr;
    if (field == nullptr) return KxCFail(KX_E_UNKNOWN, "no such action type or field");
    // Tells a caller whether kx_action_set will demand a whole number for this field.
    return field->number != nullptr ? 1 : 0;
}

}  // extern "C"
