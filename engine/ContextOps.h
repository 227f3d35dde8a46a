#pragma once

#include <memory>

#include "kestrix/CString.h"
#include "store/StoreRows.h"

// An engine's context reached by the engine's address, for the engine's own
// code and the tests (connections are handed the context itself). Each does
// nothing when there is none.

// Appends one received item to the engine's inbound queue and signals the
// worker (the curr-line event for connection 3, the line event otherwise).
void KxQueueReceivedItem(const void* engine, int connectionId, const CString& item);

// The engine's stop flag; 1 when the engine has no context.
int KxStopQuery(const void* engine);

// Writes the engine's stop flag.
void KxSetStopFlag(const void* engine, int value);

// The rows beside the engine's store, kept alive by the pointer; null when
// the engine has no context.
std::shared_ptr<CStoreRows> KxStoreRowsOf(const void* engine);
