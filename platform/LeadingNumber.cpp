/*
 * Reads a number from the front of a text that need not be zero-terminated, ignoring what follows
 * it.
 */
#include "platform/LeadingNumber.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

int KxLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at 2147483648 on each digit keeps the next multiplication within long long
        // however many digits follow, and still lets "-2147483648" come out exact.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;  // saturate
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

double KxLeadingDouble(std::string_view text) {
    char small[64];
    std::string large;
    const char* start;
    // strtod needs a terminating zero: up to 63 characters are copied to the stack, longer texts
    // to a heap string.
    if (text.size() < sizeof small) {
        text.copy(small, text.size());
        small[text.size()] = '\0';
        start = small;
    } else {
        large.assign(text);
        start = large.c_str();
    }
    return std::strtod(start, nullptr);
}
