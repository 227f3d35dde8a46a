/*
 * Takes a stamped line apart and writes the parts out again as JSON or CSV. SplitStampedLine fills
 * stamp, tick and text; the caller adds file, offset and kind before it calls RecordJson or
 * RecordCsv. Both writers drop the line end at output time, so the record itself keeps the text as
 * logged.
 */
#include "tools/logrecords/LogRecord.h"

#include <cstdio>


namespace {

constexpr size_t kStampLength = 19;  // "YYYY-MM-DD HH:MM:SS"
constexpr std::string_view kAfterTick = "), ";

// Quotes only when needed and doubles inner quotes: a,"b" becomes "a,""b""".
std::string CsvQuoted(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

bool SplitStampedLine(std::string_view line, LogRecord& record) {
    if (line.size() < kStampLength + 1 || line[kStampLength] != '(') return false;
    // In "2024-01-02 03:04:05(123), hi" the bracket is at 19, the digits at 20 to 22, close is 23
    // and the text starts at 26. A close of 20 would mean an empty tick, which is refused.
    const size_t close = line.find(kAfterTick, kStampLength + 1);
    if (close == std::string_view::npos || close == kStampLength + 1) return false;
    uint32_t tick = 0;
    for (char c : line.substr(kStampLength + 1, close - kStampLength - 1)) {
        if (c < '0' || c > '9') return false;
        tick = tick * 10 + static_cast<uint32_t>(c - '0');
    }
    // The record is written only after every check has passed, so a false result leaves it
    // untouched and the caller can fill it another way.
    record.stamp.assign(line.substr(0, kStampLength));
    record.tick = tick;
    record.text.assign(line.substr(close + kAfterTick.size()));
    return true;
}

// Takes off every CR and LF at the end, not just one pair; those inside the text stay.
std::string_view TextWithoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string RecordJson(const LogRecord& record) {
    std::string out = "{\"stamp\":" + JsonQuoted(record.stamp) + ",\"tick\":" + std::to_string(record.tick);
    out += ",\"direction\":" + JsonQuoted(CLoggedTextClassifier::DirectionName(record.kind.direction));
    out += ",\"server\":" + JsonQuoted(CLoggedTextClassifier::ConnectionName(record.kind.connection));
    out += ",\"text\":" + JsonQuoted(TextWithoutLineEnd(record.text));
    out += ",\"file\":" + JsonQuoted(record.file) + ",\"offset\":" + std::to_string(record.offset) + "}";
    return out;
}

const char* const kRecordCsvHeader = "stamp,tick,direction,server,text,file,offset";

// Stamp and tick go in bare because they hold no comma, quote or line break. A line break inside
// the text is kept within quotes, so one row can span several lines of output, unlike the JSON
// form, where it is escaped.
std::string RecordCsv(const LogRecord& record) {
    std::string out = record.stamp + "," + std::to_string(record.tick) + ",";
    out += CLoggedTextClassifier::DirectionName(record.kind.direction);
    out += ",";
    out += CLoggedTextClassifier::ConnectionName(record.kind.connection);
    out += "," + CsvQuoted(TextWithoutLineEnd(record.text)) + "," + CsvQuoted(record.file) + "," +
           std::to_string(record.offset);
    return out;
}
