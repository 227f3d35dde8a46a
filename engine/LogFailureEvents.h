#pragma once

#include "engine/EngineContext.h"

// The logs are the process's, the hook is each engine's: a record the logs
// lose is reported (once per log and cause, as on standard error) to every
// engine that has a hook, as kKxEventLogFailure, whatever thread was writing.

// Adds context to the engines told of log failures (once; engines whose
// context is gone drop out by themselves). When it is added and a failure
// already happened, its hook hears the latest one at once. Any host thread.
void KxWatchLogFailures(const CEngineContextPtr& context);
