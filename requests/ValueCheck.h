#pragma once

#include <string>
#include <string_view>

// The request protocol has no escaping: a value is written into a line as it
// is. A host value holding the token separator or a line end would add tags or
// whole requests of its own, so such a value never travels; the request is
// refused instead.

// Whether the value may travel in a request line: it holds no "|", CR or LF.
bool KxIsLineValue(std::string_view value);

// Appends the value to the line; false (nothing appended) when it holds "|", CR or LF.
bool KxAppendLineValue(std::string_view value, std::string& line);

// A value inside a condition (tag 440) is also cut at "," (between items) and
// ";" (between parts): false (nothing appended) when it holds any of those or
// is not line-safe.
bool KxAppendConditionValue(std::string_view value, std::string& line);

// Appends an int as a signed decimal number.
void KxAppendInt(int value, std::string& line);
