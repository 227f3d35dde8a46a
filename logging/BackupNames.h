#pragma once

#include "kestrix/CString.h"
#include "logging/LogStamp.h"

// Names of rotated log files. Try 0 is the writer's usual name; when that is
// taken (another process rotated in the same millisecond, or the clock
// stands still), try 1 adds "_<process id>" after the tick count and later
// tries "_<process id>_<try>", so no backup is ever replaced.

// "<path>_HHMM_TICK[_PID[_TRY]].bak"
CString KxEncryptedBackupName(const CString& path, const KxLogClock& clock, int attempt);

// "<folder><name>_YYYYMMDD_HHMM_TICK[_PID[_TRY]]<extension>.bak"
CString KxPlainBackupName(const CString& path, const KxLogClock& clock, int attempt);
