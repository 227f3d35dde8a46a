/*
 * Turns the words of a script step into values and judges them: escapes become bytes, a word list
 * is split at its operator or at a trailing "->", and a read value is compared with the expected
 * one. ParseComparison yields the subject, operator and value, and Holds takes an operator and an
 * expected text of that form. The functions share no state, so they can be called in any order.
 */
#include "tests/acceptance/StepText.h"

#include <array>
#include <charconv>

#include "sim/EventLoop.h"
#include "tests/acceptance/LinePattern.h"

namespace kxaccept {
namespace {

constexpr std::array<const char*, 6> kOperators = {"=", "!=", ">", ">=", "<", "<="};

bool IsOperator(const std::string& word) {
    for (const char* op : kOperators)
        if (word == op) return true;
    return false;
}

// The whole text must be one number: "", "12x", " 5" and a value past long long all fail.
bool ToNumber(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end;
}

}  // namespace

std::string Unescaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'r')
            out += '\r';
        else if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // In "\x41" the index stands at 'x': the two digits become 'A' and are skipped here,
            // and the loop's own step moves on.
            i += 2;
        } else
            out += next;
    }
    return out;
}

Comparison ParseComparison(const std::vector<std::string>& words) {
    Comparison comparison;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!IsOperator(words[i])) continue;
        // The first operator splits the words, so "a = b = c" has the subject "a" and the value "b
        // = c".
        comparison.subject.assign(words.begin(), words.begin() + static_cast<long>(i));
        comparison.op = words[i];
        for (size_t j = i + 1; j < words.size(); ++j) comparison.value += (j > i + 1 ? " " : "") + words[j];
        if (comparison.value == "\"\"") comparison.value.clear();
        comparison.valid = !comparison.subject.empty();
        return comparison;
    }
    return comparison;
}

bool Holds(const std::string& actual, const std::string& op, const std::string& expected) {
    if (op == "=") return MatchesPattern(expected, actual);
    if (op == "!=") return !MatchesPattern(expected, actual);
    long long a = 0, e = 0;
    // An ordering against a text that is no whole number does not hold, whichever way it points.
    if (!ToNumber(actual, a) || !ToNumber(expected, e)) return false;
    if (op == ">") return a > e;
    if (op == ">=") return a >= e;
    if (op == "<") return a < e;
    return a <= e;
}

std::vector<std::string> WithoutExpected(const std::vector<std::string>& words, int& expected, bool& valid) {
    valid = true;
    if (words.size() < 2 || words[words.size() - 2] != "->") return words;
    long long value = 0;
    valid = ToNumber(words.back(), value);
    expected = static_cast<int>(value);
    return std::vector<std::string>(words.begin(), words.end() - 2);
}

int ServerId(const std::string& name) {
    if (name == "ssm") return kxsim::kSsm;
    if (name == "its") return kxsim::kIts;
    if (name == "curr") return kxsim::kCurr;
    return -1;
}

}  // namespace kxaccept
