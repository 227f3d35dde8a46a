#pragma once

#include <cstdio>
#include <string>

#include "logging/LogReader.h"

// Prints each record's line (its trailing CR LF left off, one "\n" added) to
// out when it holds the grep text, and each damaged record to err.
class LinePrinter : public CLogRecordSink {
public:
    LinePrinter(FILE* out, FILE* err, std::string grep) : m_out(out), m_err(err), m_grep(std::move(grep)) {}

    void SetFileName(const std::string& name) { m_fileName = name; }

    void OnRecord(uint64_t offset, std::string_view line) override;
    void OnDamage(uint64_t offset, std::string_view reason) override;

private:
    FILE* m_out;
    FILE* m_err;
    std::string m_grep;
    std::string m_fileName;
};
