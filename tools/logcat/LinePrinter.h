#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/LoggedText.h"

// How kestrix-logcat prints a record.
enum class LineFormat { kText, kJson, kCsv };

// Prints each record that holds the grep text to out: its line as it was
// logged (its trailing CR LF left off, one "\n" added), or one JSON object or
// one CSV row a line (a header row first) with the line taken apart.
class LinePrinter {
public:
    LinePrinter(FILE* out, std::string grep, LineFormat format)
        : m_out(out), m_grep(std::move(grep)), m_format(format) {}

    // Starts a file: its name goes into the JSON and CSV records.
    void SetFileName(const std::string& name) { m_fileName = name; }
    // Before the first file: the CSV header.
    void Begin();
    void Print(uint64_t offset, std::string_view line);

private:
    FILE* m_out;
    std::string m_grep;
    LineFormat m_format;
    std::string m_fileName;
    CLoggedTextClassifier m_classifier;
};
