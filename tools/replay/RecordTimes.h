#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/logrecords/LogRecord.h"

// The time of day of each record to the millisecond. A stamp holds whole
// seconds and the writer's tick count: within one run of the clock the true
// time is the tick plus a fixed offset, and every stamp bounds that offset
// (its second started at or before the record, and ended after it), so the
// offset is the least one all of the run's stamps allow. A record whose
// stamp no longer fits (another process, the wall clock set, midnight) starts
// a new run. Milliseconds since midnight, one per record, in their order.
std::vector<int64_t> RecordTimesOfDay(const std::vector<LogRecord>& records);

// "HH:MM:SS" or "HH:MM:SS.mmm" as milliseconds since midnight; false when
// text is not such a time.
bool ParseTimeOfDay(const std::string& text, int64_t& milliseconds);

// Milliseconds since midnight as "HH:MM:SS.mmm".
std::string TimeOfDayText(int64_t milliseconds);
