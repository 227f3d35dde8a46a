#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "kestrix/CString.h"
#include "platform/LeadingNumber.h"

// The grammar every received message follows: name|[header|]tag|value|...|
// Tokens are views into the message; nothing is allocated while scanning.

// Tag number of a tag token: its leading integer, except that 0 from any
// token other than exactly "0" is -1 (no parser handles -1).
int KxTagNumber(std::string_view token);

// A part counter "i/n": i before the first "/", n after it. Without "/":
// i = 0 and n = the whole token's value.
struct KxPartCounter {
    int part = 0;
    int total = 0;
};
KxPartCounter KxParsePartCounter(std::string_view token);

// Where the scan of a message's head leaves off.
struct KxMessageHead {
    std::string_view name;    // text before the first "|"
    std::string_view header;  // the header token, when asked for
    int position = 0;         // index of the separator the pair loop starts from
};

// Reads the name and, when hasHeader, the header token. When expectedName is
// given, the name must equal it. False = rejected (no "|", wrong name, header
// token not closed by "|").
bool KxScanHead(std::string_view message, const char* expectedName, bool hasHeader, KxMessageHead& head);

// The pair loop: while at least three characters follow the separator at
// position, reads a tag token and a value token, each closed by "|", and
// calls onPair(tagNumber, value). False = rejected (a token not closed);
// pairs handled before the faulty one stay handled.
// Position of the first "|" at or after from, npos when there is none. Tokens
// are a few characters long, so a plain loop beats a library search call.
inline size_t KxFindBar(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '|') return i;
    return std::string_view::npos;
}

template <class OnPair>
bool KxScanPairs(std::string_view message, int position, OnPair&& onPair) {
    const int length = static_cast<int>(message.size());
    int p = position;
    while (p < length - 3) {
        size_t tagEnd = KxFindBar(message, static_cast<size_t>(p) + 1);
        if (tagEnd == std::string_view::npos) return false;
        size_t valueEnd = KxFindBar(message, tagEnd + 1);
        if (valueEnd == std::string_view::npos) return false;
        std::string_view tag = message.substr(static_cast<size_t>(p) + 1, tagEnd - static_cast<size_t>(p) - 1);
        std::string_view value = message.substr(tagEnd + 1, valueEnd - tagEnd - 1);
        onPair(KxTagNumber(tag), value);
        p = static_cast<int>(valueEnd);
    }
    return true;
}

// A parser's tag table: which tag fills which string member of Fields.
template <class Fields>
struct KxTagField {
    int tag;
    CString Fields::*member;
};

// Assigns value to the member the table names for tag; false when the table
// has no entry for tag. A tag listed twice fills every member it names.
template <class Fields, size_t N>
bool KxAssignTag(const KxTagField<Fields> (&table)[N], Fields& fields, int tag, std::string_view value) {
    bool found = false;
    for (const KxTagField<Fields>& entry : table) {
        if (entry.tag == tag) {
            fields.*entry.member = value;
            found = true;
        }
    }
    return found;
}

// The pair loop with every pair going through a tag table; unlisted tags are
// skipped. False = rejected.
template <class Fields, size_t N>
bool KxScanTagged(std::string_view message, int position, const KxTagField<Fields> (&table)[N], Fields& fields) {
    return KxScanPairs(message, position,
                       [&](int tag, std::string_view value) { KxAssignTag(table, fields, tag, value); });
}

// The whole scan of a message kind without a header token: name check, then
// the pair loop through the table. 0 accepted, 1 rejected.
template <class Fields, size_t N>
int KxParseTagged(std::string_view message, const char* name, const KxTagField<Fields> (&table)[N], Fields& fields) {
    KxMessageHead head;
    if (!KxScanHead(message, name, false, head)) return 1;
    return KxScanTagged(message, head.position, table, fields) ? 0 : 1;
}

