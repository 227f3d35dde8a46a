#include "logging/EventLog.h"

// Placeholder until the log writers exist.
void KxLogEvent(const char*) {}
void KxLogEventSplit(const char*, const char*) {}
