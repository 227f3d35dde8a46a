#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "logging/LogReader.h"

// Prints each record's line (its trailing CR LF left off, one "\n" added) to
// out when it holds the grep text, and each damaged record to err. A record
// that does not decrypt to a stamped text line (another key was used, or
// its bytes were changed) is reported, never printed: the first
// kListedUnreadable of a file with their offsets, the rest as a count when
// the file is finished (a whole log read with the wrong key is one record
// after another that does not read).
class LinePrinter : public CLogRecordSink {
public:
    static constexpr uint64_t kListedUnreadable = 3;

    LinePrinter(FILE* out, FILE* err, std::string grep) : m_out(out), m_err(err), m_grep(std::move(grep)) {}

    // Starts a file: its name goes into the reports.
    void SetFileName(const std::string& name);
    // Ends the file: how many unreadable records were not listed.
    void FinishFile();

    void OnRecord(uint64_t offset, std::string_view line) override;
    void OnDamage(uint64_t offset, std::string_view reason) override;

    // True once a record was not text under the key.
    bool UnreadableFound() const { return m_unreadable; }

    // A line as the writers make it: "YYYY-MM-DD HH:MM:SS(" first, and no
    // control character but tab, CR and LF.
    static bool IsStampedText(std::string_view line);

private:
    FILE* m_out;
    FILE* m_err;
    std::string m_grep;
    std::string m_fileName;
    bool m_unreadable = false;
    uint64_t m_unreadableInFile = 0;
};
