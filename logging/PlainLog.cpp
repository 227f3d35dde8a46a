#include "logging/PlainLog.h"

#include <cstdarg>
#include <cstring>

#include "logging/LogFile.h"
#include "logging/LogPaths.h"
#include "logging/LogStamp.h"
#include "platform/FileSystem.h"

namespace {

CString InitialPath() {
    CString folder;
    GetHostFolder(folder);
    return folder + "log.txt";
}

// Copies line into out with every "\n" stored as "\r\n", then the line's own
// CR LF; returns the length. out holds twice the longest line plus 2.
size_t ExpandLineFeeds(const char* line, size_t length, char* out) {
    size_t n = 0;
    for (const char* p = line; p < line + length; ++p) {
        if (*p == '\n') out[n++] = '\r';
        out[n++] = *p;
    }
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

}  // namespace

CPlainLog::CPlainLog()
    : m_path(InitialPath()), m_sizeLimit(kInitialSizeLimit), m_keepOpen(0), m_flush(0), m_file(nullptr) {}

CPlainLog::~CPlainLog() { CloseFile(); }

CPlainLog& CPlainLog::Global() {
    static CPlainLog log;
    return log;
}

int CPlainLog::Init(const char* path, int sizeLimit, int keepOpen) {
    if (path == nullptr || *path == '\0') return 0;
    CLockGuard guard(m_lock);
    CloseFile();  // a file left open belongs to the old path
    m_path = path;
    m_sizeLimit = sizeLimit < kMinSizeLimit ? kMinSizeLimit : sizeLimit;
    m_keepOpen = keepOpen;
    return 1;
}

void CPlainLog::SetFlush(int flush) {
    CLockGuard guard(m_lock);
    m_flush = flush;
}

CString CPlainLog::GetPath() {
    CLockGuard guard(m_lock);
    return m_path;
}

void CPlainLog::CloseFile() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
}

void CPlainLog::RotateIfFull() {
    if (KxOpenFileLength(m_file) <= m_sizeLimit) return;
    CloseFile();
    KxLogClock clock = KxGetLogClock();
    KxLocalTime now = clock.localTime();
    CString drive, folder, name, extension, backup;
    KxSplitPath(m_path, drive, folder, name, extension);
    backup.Format("%s%s%s_%d%02d%02d_%02d%02d_%u%s.bak", drive.GetString(), folder.GetString(), name.GetString(),
                  now.year, now.month, now.day, now.hour, now.minute, clock.tickCount(), extension.GetString());
    bool renamed = KxRenameReplace(m_path, backup);
    m_file = KxOpenLogFile(m_path, renamed ? "wb" : "ab");
}

int CPlainLog::WriteLine(const char* text) {
    try {
        CLockGuard guard(m_lock);
        char line[kLogLineBufferSize];
        size_t length = KxStampLogLine(text, line);

        if (m_file == nullptr) m_file = KxOpenLogFile(m_path, "ab");
        if (m_file == nullptr) return 1;
        RotateIfFull();
        if (m_file == nullptr) return 1;

        char out[2 * kLogLineBufferSize + 2];
        size_t n = ExpandLineFeeds(line, length, out);
        std::fwrite(out, 1, n, m_file);
        if (!m_keepOpen) {
            CloseFile();
        } else if (m_flush == 1) {
            std::fflush(m_file);
        }
    } catch (...) {
    }
    return 1;
}

int CPlainLog::WriteFormat(const char* format, ...) {
    char buffer[kFormatBufferSize] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    return WriteLine(buffer);
}
