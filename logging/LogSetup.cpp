#include "logging/LogSetup.h"

// Placeholder until the log writers exist.
void KxInitEngineLogs() {}
