#pragma once

#include <cstddef>
#include <vector>

#include "tools/logrecords/LogRecord.h"

// Where each session of a log starts: at the first record, and at every login
// sent after a logout (sent or received: a session kicked out sends its
// logout and may hear no reply). A login after a dropped connection (no
// logout before it) goes on with its session, as the engine's own store did.
// A new session starts at the connection status note its login wrote just
// before it ("ssm(...) net status:..."), so the session before it ends where
// its own records do. Indices into records, the first always 0 (none when
// records is empty).
std::vector<size_t> SessionStarts(const std::vector<LogRecord>& records);
