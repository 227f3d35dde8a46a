#pragma once

#include <string>
#include <vector>

#include "kestrix/DataStore.h"
#include "parsing/ReplyParser.h"
#include "store/StoreRows.h"

// Feeds messages to a parser as the dispatcher does: Parse, then Apply only
// when the message was accepted. Returns each message's Parse result.
std::vector<int> KxFeedParser(CReplyParser& parser, CStoreWithRows& store, const std::vector<std::string>& messages);
