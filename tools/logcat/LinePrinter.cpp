/*
 * Turns each record it is handed into one line of output, either the logged text itself or a JSON
 * or CSV form built from a LogRecord.
 */
#include "tools/logcat/LinePrinter.h"

#include "tools/logrecords/LogRecord.h"

void LinePrinter::Begin() {
    if (m_format != LineFormat::kCsv) return;
    std::fputs(kRecordCsvHeader, m_out);
    std::fputc('\n', m_out);
}

void LinePrinter::Print(uint64_t offset, std::string_view line) {
    if (!m_grep.empty() && line.find(m_grep) == std::string_view::npos) return;
    std::string out;
    LogRecord record;
    if (m_format == LineFormat::kText) {
        out.assign(TextWithoutLineEnd(line));
    } else {
        if (!SplitStampedLine(line, record)) {  // a stamp without its tick: all after the seconds is text
            // IsStampedText has let through only lines of 20 bytes or more, so both cuts stay in
            // range: "2024-01-02 03:04:05(x" gives the text "(x", and tick stays 0.
            record.stamp.assign(line.substr(0, 19));
            record.text.assign(line.substr(19));
        }
        record.file = m_fileName;
        record.offset = offset;
        record.kind = m_classifier.Classify(record.text);
        out = m_format == LineFormat::kJson ? RecordJson(record) : RecordCsv(record);
    }
    std::fwrite(out.data(), 1, out.size(), m_out);
    std::fputc('\n', m_out);
}
