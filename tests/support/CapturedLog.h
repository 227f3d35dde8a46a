#pragma once

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// Points both process-wide log writers at fresh files in a temporary folder
// for the life of the object, and reads back what was logged. Every engine
// constructor re-points the writers, so make this after the engines.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The encrypted log's lines in order, each without its time stamp.
    std::vector<std::string> Lines() const;
    // The plain log file's bytes as written.
    std::string PlainBytes() const;

    bool Contains(const std::string& line) const;
    // Polls until the line has been logged, at most timeoutMs.
    bool WaitFor(const std::string& line, int timeoutMs = 5000) const;

private:
    TempFolder m_folder;
    std::string m_plainPath;
    std::string m_cipherPath;
};
