#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/LoggedText.h"

// One line of an encrypted log, taken apart: "YYYY-MM-DD HH:MM:SS(tick), text".
struct LogRecord {
    std::string file;    // the file it was read from
    uint64_t offset = 0;  // the record's byte offset in that file
    std::string stamp;   // "YYYY-MM-DD HH:MM:SS", local time, whole seconds
    uint32_t tick = 0;   // the writer's millisecond tick count
    std::string text;    // what was logged, CR LF and all
    KxLoggedText kind;   // sent, received or a note, and on which connection
};

// Splits a stamped line (CheckedRecords::IsStampedText holds) into stamp,
// tick and text; false when it is not "stamp(tick), text".
bool SplitStampedLine(std::string_view line, LogRecord& record);

// The text without its trailing CR LF (what logcat prints).
std::string_view TextWithoutLineEnd(std::string_view text);

// The record as one JSON object on one line (no "\n"): stamp, tick,
// direction, server, text (without its trailing CR LF), file, offset.
std::string RecordJson(const LogRecord& record);

// The CSV header and a record as one CSV row (no "\n"), the JSON object's
// fields in its order, quoted where RFC 4180 needs it.
extern const char* const kRecordCsvHeader;
std::string RecordCsv(const LogRecord& record);

// text as a JSON string, quotes included (control characters as \uXXXX).
std::string JsonQuoted(std::string_view text);
