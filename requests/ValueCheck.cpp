#include "requests/ValueCheck.h"

#include <charconv>

namespace {
constexpr std::string_view kLineBreakers = "|\r\n";
constexpr std::string_view kConditionBreakers = "|\r\n,;";

bool AppendWhenFree(std::string_view value, std::string_view breakers, std::string& line) {
    if (value.find_first_of(breakers) != std::string_view::npos) return false;
    line += value;
    return true;
}
}  // namespace

bool KxAppendLineValue(std::string_view value, std::string& line) { return AppendWhenFree(value, kLineBreakers, line); }

bool KxAppendConditionValue(std::string_view value, std::string& line) {
    return AppendWhenFree(value, kConditionBreakers, line);
}

void KxAppendInt(int value, std::string& line) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, result.ptr);
}
