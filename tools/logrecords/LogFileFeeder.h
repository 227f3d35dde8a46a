#pragma once

#include <string>

#include "logging/BlowfishCipher.h"
#include "logging/LogReader.h"

// Reads one log file (or "-" for standard input) through a CLogReader. With
// follow set it never returns: at the end of the file it waits for more, and
// when the log is rotated (a new file under the same name) it finishes the
// old file and goes on with the new one. false when the file cannot be read
// (said on standard error after program's name).
class LogFileFeeder {
public:
    LogFileFeeder(const char* program, const CBlowfishCipher& cipher, CLogRecordSink& sink)
        : m_program(program), m_cipher(cipher), m_sink(sink) {}

    bool Read(const std::string& path, bool follow, bool& damageFound);

private:
    const char* m_program;
    const CBlowfishCipher& m_cipher;
    CLogRecordSink& m_sink;
};
