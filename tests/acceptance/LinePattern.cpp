#include "tests/acceptance/LinePattern.h"

namespace kxaccept {

// Literal text is compared in a loop; only the wildcards backtrack (patterns are short).
bool MatchesPattern(std::string_view pattern, std::string_view line) {
    size_t literal = 0;
    while (literal < pattern.size() && pattern[literal] != '*') {
        if (literal >= line.size() || line[literal] != pattern[literal]) return false;
        ++literal;
    }
    if (literal == pattern.size()) return line.size() == literal;
    pattern.remove_prefix(literal);
    line.remove_prefix(literal);
    const bool any = pattern.size() > 1 && pattern[1] == '*';
    const std::string_view after = pattern.substr(any ? 2 : 1);
    for (size_t taken = 0;; ++taken) {
        if (MatchesPattern(after, line.substr(taken))) return true;
        if (taken == line.size() || (!any && line[taken] == '|')) return false;
    }
}

}  // namespace kxaccept
