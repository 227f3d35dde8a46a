#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kestrix/CString.h"
#include "parsing/ReplyParser.h"

class CKestrix;

// Internal hooks for exercising an engine without a network.

// Queues item on the engine exactly as its connection connectionId (1 SSM,
// 2 ITS, 3 curr) does when it has received it.
void KxTestQueueItem(CKestrix& engine, int connectionId, const CString& item);

// Parsers that every worker started from now on adds to its own registry,
// ahead of the built-in ones; each worker gets a fresh set. Empty function: none.
using KxExtraParserFactory = std::function<std::vector<std::unique_ptr<CReplyParser>>()>;
void KxSetExtraParserFactory(KxExtraParserFactory factory);

// The extra parsers for a worker that is starting (none when no factory is set).
std::vector<std::unique_ptr<CReplyParser>> KxMakeExtraParsers();
