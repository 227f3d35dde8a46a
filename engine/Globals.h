#pragma once

#include <atomic>

#include "logging/LogSwitch.h"

// Process-wide values shared by every engine in the process (the plain-log
// switch, g_logFlag, belongs to the logs).

// The dispatch counter value the latest reply wait in the process looked at
// (the waits of KxWaitForReply: blocking calls, Login, WaitForData).
extern std::atomic<int> g_lastDataId;
