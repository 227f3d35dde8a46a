/*
 * Looks each byte of a value up in a table built at compile time, where one bit marks what breaks
 * a line and another what breaks a condition. The append functions test the whole value before
 * writing, so a refused one leaves the line as it was.
 */
#include "requests/ValueCheck.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace {
// What each character ends: a line (bar, CR, LF) or a condition item or part.
enum Breaks : uint8_t { kLine = 1, kCondition = 2 };

constexpr std::array<uint8_t, 256> MakeBreakTable() {
    std::array<uint8_t, 256> table{};
    // These carry both bits, so testing for kCondition alone also refuses whatever breaks a line.
    for (unsigned char ch : {'|', '\r', '\n'}) table[ch] = kLine | kCondition;
    for (unsigned char ch : {',', ';'}) table[ch] = kCondition;
    return table;
}
constexpr std::array<uint8_t, 256> kBreakTable = MakeBreakTable();

bool IsFree(std::string_view value, uint8_t breaks) {
    for (char ch : value) {
        if ((kBreakTable[static_cast<unsigned char>(ch)] & breaks) != 0) return false;
    }
    return true;
}

bool AppendWhenFree(std::string_view value, uint8_t breaks, std::string& line) {
    if (!IsFree(value, breaks)) return false;
    line += value;
    return true;
}
}  // namespace

bool KxIsLineValue(std::string_view value) { return IsFree(value, kLine); }

bool KxAppendLineValue(std::string_view value, std::string& line) { return AppendWhenFree(value, kLine, line); }

bool KxAppendConditionValue(std::string_view value, std::string& line) {
    return AppendWhenFree(value, kCondition, line);
}

void KxAppendInt(int value, std::string& line) {
    // Room for the longest int, "-2147483648" with 11 characters; to_chars writes no terminator,
    // so result.ptr marks the end.
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, result.ptr);
}
