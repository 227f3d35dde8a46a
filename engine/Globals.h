#pragma once

#include <atomic>

// Process-wide values shared by every engine in the process.

// Non-zero: every log line of every engine also goes to the plain log.
extern std::atomic<int> g_logFlag;

// The dispatch counter value the latest reply wait in the process looked at.
extern std::atomic<int> g_lastDataId;
