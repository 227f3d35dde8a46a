#pragma once

#include <cstddef>
#include <vector>

#include "tools/logrecords/LogRecord.h"

// Where each session of a log starts: at the first record, and at every login
// sent after a logout reply. A login after a dropped connection (no logout
// before it) goes on with its session, as the engine's own store did.
// Indices into records, the first always 0 (none when records is empty).
std::vector<size_t> SessionStarts(const std::vector<LogRecord>& records);
