#pragma once

#include <atomic>

// The plain-log switch, process-wide: non-zero while every log line of every
// engine also goes to the plain log. 0 at load; the host sets it through its
// engine, any thread reads it.
extern std::atomic<int> g_logFlag;
