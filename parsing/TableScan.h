#pragma once

#include <cstddef>
#include <string_view>

#include "kestrix/CString.h"
#include "parsing/ReplyScan.h"

// The paged replies: name|i/n|tag|value|...| with one row per message.
// Stores the page number and total and the values of the table's tags.
// Returns 0 accepted, 1 rejected (wrong name, page token or a pair not closed).
template <class Fields, size_t N>
int KxParsePagedReply(const CString& message, const char* name, const KxTagField<Fields> (&table)[N], Fields& fields,
                      int& pageNo, int& pageCount) {
    const std::string_view text = message.View();
    KxMessageHead head;
    if (!KxScanHead(text, name, true, head)) return 1;
    const KxPartCounter page = KxParsePartCounter(head.header);
    pageNo = page.part;
    pageCount = page.total;
    return KxScanTagged(text, head.position, table, fields) ? 0 : 1;
}
