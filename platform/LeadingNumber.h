#pragma once

#include <string_view>

// The number readers shared by the parsers and the summaries.

// Leading decimal integer: white space skipped, optional sign, digits up to
// the first other character; 0 when there are no digits.
int KxLeadingInt(std::string_view text);

// Leading decimal number as a double (the C library's rules); 0.0 when none.
double KxLeadingDouble(std::string_view text);
