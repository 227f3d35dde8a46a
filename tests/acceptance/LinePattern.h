// Matching of a protocol line against a script's pattern: the text as it is, where "*" stands
// for any run of characters inside one field (no "|") and "**" for any run at all. Generated
// values (group identifiers, session identifiers, time stamps) are written as "*".
#pragma once

#include <string_view>

namespace kxaccept {

bool MatchesPattern(std::string_view pattern, std::string_view line);

}  // namespace kxaccept
