/*
 * Reads and writes the tokens and numbers of the line protocol. Prices are whole units, the value
 * scaled by ten to the power of the decimals, so ParseUnits and FormatUnits stay in integers and
 * avoid floating-point rounding. Both parsers return false on bad text and leave their output
 * untouched.
 */
#include "sim/SimText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kxsim {

// The views point into the line's buffer and must not outlive it. An empty field is kept but a
// closing bar adds no token: "a||b|" gives "a", "" and "b".
std::vector<std::string_view> SimText::SplitBars(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    while (start <= line.size()) {
        size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            if (start < line.size()) tokens.push_back(line.substr(start));
            break;
        }
        tokens.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    return tokens;
}

bool SimText::ParseInt(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        int digit = text[i] - '0';
        // Tested before the multiplication because signed overflow is undefined. The limit is the
        // positive one for both signs, so the lowest int64_t is refused.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = negative ? -value : value;
    return true;
}

// With two decimals "4500.5" gives 450050. Either side of the point may be empty, but not both,
// and a sign is refused.
bool SimText::ParseUnits(std::string_view text, int decimals, int64_t& units) {
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    int64_t value = 0;
    if (!whole.empty()) {
        if (whole[0] == '-' || whole[0] == '+' || !ParseInt(whole, value)) return false;
    }
    for (char c : fraction) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    while (fraction.size() > static_cast<size_t>(decimals) && fraction.back() == '0') fraction.remove_suffix(1);
    // Surplus trailing zeros are gone by now, so with one decimal "1.500" passes and "1.55" fails:
    // a price too fine for the contract is refused, not rounded.
    if (fraction.size() > static_cast<size_t>(decimals)) return false;
    for (int i = 0; i < decimals; ++i) {
        int digit = i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0;
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    units = value;
    return true;
}

std::string SimText::FormatUnits(int64_t units, int decimals) {
    bool negative = units < 0;
    // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit the
    // signed type.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    std::string digits = std::to_string(magnitude);
    if (decimals <= 0) return negative ? "-" + digits : digits;
    // One digit more than the decimals guarantees a digit before the point: 5 units with two
    // decimals pad to "005" and give "0.05".
    size_t width = static_cast<size_t>(decimals) + 1;
    std::string padded = digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
    size_t split = padded.size() - static_cast<size_t>(decimals);
    std::string out = negative ? "-" : "";
    out.append(padded, 0, split);
    out += '.';
    out.append(padded, split, std::string::npos);
    return out;
}

std::string SimText::FormatMoney(double value) {
    if (std::fabs(value) < 0.005) value = 0.0;  // never print "-0.00"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string SimText::Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string SimText::Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Counts the characters after the point as written, trailing zeros included, so "1.50" gives 2.
int SimText::DecimalsOf(std::string_view text) {
    size_t dot = text.find('.');
    return dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

}  // namespace kxsim
