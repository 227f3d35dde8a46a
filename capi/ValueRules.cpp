/*
 * Tests a host value's length before its characters, so a value that breaks both rules is reported
 * as too long.
 */
#include "capi/ValueRules.h"

#include "capi/LastError.h"
#include "requests/ValueCheck.h"

int KxCCheckValue(const char* field, std::string_view value) {
    if (value.size() > KX_MAX_VALUE_LENGTH) return KxCFail(KX_E_BAD_VALUE, "value too long for field", field);
    if (!KxIsLineValue(value)) return KxCFail(KX_E_BAD_VALUE, "a '|', CR or LF in the value of field", field);
    return KX_OK;
}
