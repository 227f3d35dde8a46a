#pragma once

#include "kestrix/DataStore.h"
#include "parsing/ReplyParser.h"
#include "store/StoreRows.h"

// Feeds one message to a parser as the dispatcher does: Parse, then Apply only
// when accepted. Returns Parse's result (0 accepted, 1 rejected).
inline int KxFeed(CReplyParser& parser, CDataStore& store, CStoreRows& rows, const char* message) {
    CString text(message);
    int rejected = parser.Parse(text);
    if (rejected == 0) parser.Apply(store, rows);
    return rejected;
}

inline int KxFeed(CReplyParser& parser, CStoreWithRows& store, const char* message) {
    return KxFeed(parser, store, store.rows, message);
}
