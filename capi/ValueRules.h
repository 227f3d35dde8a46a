#pragma once

#include <string_view>

// The checks every value from the host passes before it may go into a
// request: not longer than KX_MAX_VALUE_LENGTH, and line-safe as the request
// composer judges it (KxIsLineValue: no "|", CR or LF). KX_OK, or
// KX_E_BAD_VALUE with the reason recorded for the calling thread; field names
// the value.
int KxCCheckValue(const char* field, std::string_view value);
