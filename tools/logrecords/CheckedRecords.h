#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "logging/LogReader.h"

// The records of encrypted logs as the tools read them: each whole record
// that decrypts to a stamped text line goes to use, as it is (its CR LF
// kept); each damaged record is reported on err. A record that does not
// decrypt to a stamped text line (another key was used, or its bytes were
// changed) is reported, never used: the first kListedUnreadable of a file
// with their offsets, the rest as a count when the file is finished (a whole
// log read with the wrong key is one record after another that does not read).
// Reports start with the program's name and the file's; out is flushed
// first so that they stand next to the lines around them on a terminal.
class CheckedRecords : public CLogRecordSink {
public:
    static constexpr uint64_t kListedUnreadable = 3;
    using Use = std::function<void(uint64_t offset, std::string_view line)>;

    CheckedRecords(const char* program, FILE* out, FILE* err, Use use)
        : m_program(program), m_out(out), m_err(err), m_use(std::move(use)) {}

    // Starts a file: its name goes into the reports.
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return m_fileName; }
    // Ends the file: how many unreadable records were not listed.
    void FinishFile();

    void OnRecord(uint64_t offset, std::string_view line) override;
    void OnDamage(uint64_t offset, std::string_view reason) override;

    // True once a record was not text under the key.
    bool UnreadableFound() const { return m_unreadable; }
    // True when records were found and not one of them was text under the
    // key: the key is wrong (or the files are not logs).
    bool NoneReadable() const { return m_unreadable && m_readable == 0; }

    // A line as the writers make it: "YYYY-MM-DD HH:MM:SS(" first, and no
    // control character but tab, CR and LF.
    static bool IsStampedText(std::string_view line);

private:
    const char* m_program;
    FILE* m_out;
    FILE* m_err;
    Use m_use;
    std::string m_fileName;
    bool m_unreadable = false;
    uint64_t m_readable = 0;  // records handed to use
    uint64_t m_unreadableInFile = 0;
};
