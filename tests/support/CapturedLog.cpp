/*
 * Points the global plain and cipher log writers at two files in a temporary folder and reads
 * those files again for each question. WaitFor() repeats Contains(), which searches the stripped
 * lines that Lines() decodes from the cipher file.
 */
#include "tests/support/CapturedLog.h"

#include <algorithm>

#include "engine/Globals.h"
#include "logging/EncryptedLog.h"
#include "logging/PlainLog.h"
#include "platform/Clock.h"
#include "tests/support/LogRecords.h"

CapturedLog::CapturedLog() : m_plainPath(m_folder.Path() + "day.txt"), m_cipherPath(m_folder.Path() + "day.mrs") {
    CPlainLog::Global().Init(m_plainPath.c_str(), 512000, 0);
    CCipherLog::Global().Init(m_cipherPath.c_str(), 0);
}

CapturedLog::~CapturedLog() { g_logFlag = 0; }

std::vector<std::string> CapturedLog::Lines() const {
    std::vector<std::string> lines = ReadLogBytes(ReadFileBytes(m_cipherPath)).lines;
    for (std::string& line : lines) {
        size_t stampEnd = line.find("), ");  // "%d-%02d-%02d %02d:%02d:%02d(%u), "
        // With a four-digit year and a one-digit %u the match is at index 21, so 24 characters go.
        if (stampEnd != std::string::npos) line.erase(0, stampEnd + 3);
    }
    return lines;
}

std::string CapturedLog::PlainBytes() const { return ReadFileBytes(m_plainPath); }

bool CapturedLog::Contains(const std::string& line) const {
    std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool CapturedLog::WaitFor(const std::string& line, int timeoutMs) const {
    const uint32_t start = KxTickCount();
    while (!Contains(line)) {
        // The unsigned difference stays right across a counter wrap: from 0xFFFFFFF0 to 0x10 is
        // 32.
        if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return false;
        KxSleep(5);
    }
    return true;
}
