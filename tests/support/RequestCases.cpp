/*
 * Supplies field values for test actions, optionally spoiling one of them, and compares composed
 * requests with expected text by turning that text into a regular expression.
 */
#include "tests/support/RequestCases.h"

#include <regex>

namespace kxtest {

CString FieldValues::Next(const char* value, bool condition) {
    // Compared before the counters advance, so targets start at 0 and the default -1 hits nothing.
    const bool hit = m_scope == Scope::Any ? m_any == m_target : condition && m_condition == m_target;
    ++m_any;
    if (condition) ++m_condition;
    if (!hit) return CString(value);
    // The added x keeps the poison inside the value: "P1" with poison "|" becomes "P1|x".
    return CString(std::string(value) + m_poison + "x");
}

::testing::AssertionResult MatchesRequest(const CString& text, const std::string& expected) {
    static const std::string kId = "<id>";
    std::string pattern;
    bool firstId = true;
    for (size_t at = 0; at < expected.size();) {
        if (expected.compare(at, kId.size(), kId) == 0) {
            // The first identifier is captured and later ones must repeat it through \1.
            pattern += firstId ? "([0-9]{17}(?:0|[1-9][0-9]*))" : "\\1";
            firstId = false;
            at += kId.size();
            continue;
        }
        const char ch = expected[at++];
        // Unescaped, the bars between fields would mean alternatives.
        if (std::string_view("\\^$.|?*+()[]{}").find(ch) != std::string_view::npos) pattern += '\\';
        pattern += ch;
    }
    if (std::regex_match(text.ToStdString(), std::regex(pattern))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "composed:\n" << text.GetString() << "\nexpected:\n" << expected;
}

std::string CaseName(const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; }

}  // namespace kxtest
