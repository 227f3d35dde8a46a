#pragma once

// Called by every engine constructor: works out the day's log paths, creates
// the log folder and both files when missing, and points the two process-wide
// log writers at them.
void KxInitEngineLogs();

// True once KxInitEngineLogs has run (an engine was built).
bool KxEngineLogsSetUp();
