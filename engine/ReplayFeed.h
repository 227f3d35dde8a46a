#pragma once

#include "kestrix/CString.h"

class CKestrix;

// Hands a recorded item (a received line read back from a log) to a started
// engine's worker exactly as its connection connectionId would have queued it,
// and returns once the worker has applied it and handed its events to the
// host's hook: the next item, and anything the caller reads, come after it.
// The engine needs no connection: the parse and apply path is the worker's own.
// false when the engine is not started or the item was not applied within
// timeoutMs.
bool KxFeedRecorded(CKestrix& engine, int connectionId, const CString& item, int timeoutMs);
