// Small text helpers shared by the simulator's services: tokenizing protocol lines, strict number
// reading and fixed-point price formatting. The simulator keeps prices as integer units of the
// contract's smallest decimal so that matching never compares floating-point values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxsim {

class SimText {
public:
    // Splits at every "|"; the empty token after a closing bar is dropped.
    static std::vector<std::string_view> SplitBars(std::string_view line);
    // Whole-token signed decimal integer; false for anything else (empty, junk, overflow).
    static bool ParseInt(std::string_view text, int64_t& out);
    // Non-negative decimal with at most `decimals` fraction digits (extra trailing zeros allowed),
    // read as integer units of 10^-decimals.
    static bool ParseUnits(std::string_view text, int decimals, int64_t& units);
    static std::string FormatUnits(int64_t units, int decimals);
    static std::string FormatMoney(double value);
    static std::string Upper(std::string_view text);
    static std::string Lower(std::string_view text);
    // Number of fraction digits written in a decimal text ("0.25" -> 2).
    static int DecimalsOf(std::string_view text);
};

}  // namespace kxsim
