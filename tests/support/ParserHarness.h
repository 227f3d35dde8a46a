#pragma once

#include "kestrix/DataStore.h"
#include "parsing/ReplyParser.h"

// Feeds one message to a parser as the dispatcher does: Parse, then Apply only
// when accepted. Returns Parse's result (0 accepted, 1 rejected).
inline int KxFeed(CReplyParser& parser, CDataStore& store, const char* message) {
    CString text(message);
    int rejected = parser.Parse(text);
    if (rejected == 0) parser.Apply(store);
    return rejected;
}
