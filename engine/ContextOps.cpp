#include "engine/ContextOps.h"

// Placeholder until the engine context exists: no engine has a context.
void KxQueueReceivedItem(const void*, int, const CString&) {}
int KxStopQuery(const void*) { return 1; }
void KxSetStopFlag(const void*, int) {}
