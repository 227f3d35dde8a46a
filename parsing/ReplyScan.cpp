/*
 * Reads the pieces of a message that come before or between its values: tag numbers, part
 * counters, and the head with its name and optional header. KxScanHead leaves the position from
 * which the pair loop in the header goes on.
 */
#include "parsing/ReplyScan.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

int KxTagNumber(std::string_view token) {
    // Tag tokens are a few digits: read them directly. Anything else (white
    // space, a sign, more digits than an int surely holds) takes the general rule.
    if (!token.empty() && token.size() <= 9 && token[0] >= '0' && token[0] <= '9') {
        // At most nine digits get here, so the sum stays within 999999999 and cannot overflow an
        // int.
        int digits = 0;
        size_t i = 0;
        for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) digits = digits * 10 + (token[i] - '0');
        // "12a" yields 12, but "00" or "0x" yields -1, so neither passes for tag 0.
        if (digits == 0 && token != "0") return -1;
        return digits;
    }
    int value = KxLeadingInt(token);
    if (value == 0 && token != "0") return -1;
    return value;
}

// "2/3" gives part 2 of 3; "5" gives part 0 of 5.
KxPartCounter KxParsePartCounter(std::string_view token) {
    KxPartCounter counter;
    size_t slash = token.find('/');
    if (slash == std::string_view::npos) {
        counter.part = 0;
        counter.total = KxLeadingInt(token);
    } else {
        counter.part = KxLeadingInt(token.substr(0, slash));
        counter.total = KxLeadingInt(token.substr(slash + 1));
    }
    return counter;
}

bool KxScanHead(std::string_view message, const char* expectedName, bool hasHeader, KxMessageHead& head) {
    size_t bar = message.find('|');
    if (bar == std::string_view::npos) return false;
    head.name = message.substr(0, bar);
    if (expectedName != nullptr && head.name != std::string_view(expectedName)) return false;
    // The position is the separator itself, not the character after it: in querytrade|2/3|0|X| it
    // is 10, and 14 once the header is read.
    head.position = static_cast<int>(bar);
    if (hasHeader) {
        size_t end = message.find('|', bar + 1);
        if (end == std::string_view::npos) return false;
        head.header = message.substr(bar + 1, end - bar - 1);
        head.position = static_cast<int>(end);
    }
    return true;
}
