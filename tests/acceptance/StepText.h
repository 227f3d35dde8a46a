// Small text helpers for script steps: escapes in sent bytes, comparisons of read values, the
// "-> n" expected result of a host call, and the server names.
#pragma once

#include <string>
#include <vector>

namespace kxaccept {

// "\r", "\n", "\t", "\\" and "\xNN" replaced by the bytes they name.
std::string Unescaped(const std::string& text);

// A comparison "<subject words...> <op> <value words...>"; op is one of = != > >= < <=.
struct Comparison {
    std::vector<std::string> subject;
    std::string op;
    std::string value;  // the value words joined by one blank; "" when none
    bool valid = false;
};
Comparison ParseComparison(const std::vector<std::string>& words);
// Whether `actual op expected` holds ("=" and "!=" compare text, with "*" patterns; the others
// compare as whole numbers).
bool Holds(const std::string& actual, const std::string& op, const std::string& expected);

// Splits off a trailing "-> n": the words before it; `expected` keeps its value when absent.
std::vector<std::string> WithoutExpected(const std::vector<std::string>& words, int& expected, bool& valid);

// kxsim server id of "ssm", "its" or "curr"; -1 for anything else.
int ServerId(const std::string& name);

}  // namespace kxaccept
