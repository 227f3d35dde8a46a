#pragma once

#include "kestrix/CString.h"

// What a connection asks of its owning engine's context. Each finds the
// context by the engine's address and does nothing when there is none.

// Appends one received item to the engine's inbound queue and signals the
// worker (the curr-line event for connection 3, the line event otherwise).
void KxQueueReceivedItem(const void* engine, int connectionId, const CString& item);

// The engine's stop flag; 1 when the engine has no context.
int KxStopQuery(const void* engine);

// Writes the engine's stop flag.
void KxSetStopFlag(const void* engine, int value);
