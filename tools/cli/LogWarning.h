#pragma once

#include <cstdio>

// Says on err, once an engine exists, when the engine's logs are failing
// (an unwritable log folder, a full disk): an operator should know at start
// that nothing will be there after an incident. True when a warning was given.
bool WarnIfLoggingFails(FILE* err);
