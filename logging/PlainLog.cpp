/*
 * Turns text into stamped records and hands them to one appender, which does the queueing and
 * writing. WriteLine wraps its text in a Line and appends it in one go; QueueLine and Commit split
 * that into two steps, and WriteFormat formats first and then takes the WriteLine path. Both
 * settings change only under the appender's queue lock. WriteLine, QueueLine and Init swallow
 * exceptions, so a failed log call does not disturb the caller's work.
 */
#include "logging/PlainLog.h"

#include <cstdarg>
#include <cstdio>

#include "logging/BackupNames.h"
#include "logging/LogPaths.h"
#include "logging/LogStamp.h"

// Upper bound of a record: if all 3071 characters were line feeds they would double to 6142 bytes,
// plus the closing CR LF.
static_assert(2 * kLogLineBufferSize + 2 <= CLogRecordBuilder::kMaxRecord);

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
        // The CR goes in ahead of its LF: "a\nb", length 3, comes out as "a\r\nb\r\n", length 6.
        if (*p == '\n') out[n++] = '\r';
        out[n++] = *p;
    }
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

}  // namespace

// Stamps one line and stores its line feeds as CR LF.
class CPlainLog::Line : public CLogRecordBuilder {
public:
    explicit Line(const char* text) : m_text(text) {}

    size_t Build(char* out, KxRecordSeal*) const override {
        char line[kLogLineBufferSize];
        size_t length = KxStampLogLine(m_text, line);
        return ExpandLineFeeds(line, length, out);
    }

private:
    // Borrowed, not copied: a Line is a temporary that lives only through the Append or Queue call
    // it is passed to.
    const char* m_text;
};

CPlainLog::CPlainLog()
    : m_keepOpen(0), m_flush(0), m_appender(KxLogName::kPlain, &KxPlainBackupName, kInitialSizeLimit) {
    try {
        m_appender.Retarget(InitialPath(), kInitialSizeLimit);
    } catch (...) {
        // No initial path: lines are skipped until Init gives one.
    }
}

CPlainLog::~CPlainLog() = default;

CPlainLog& CPlainLog::Global() {
    static CPlainLog log;
    return log;
}

int CPlainLog::Init(const char* path, int sizeLimit, int keepOpen) {
    if (path == nullptr || *path == '\0') return 0;
    try {
        m_appender.Retarget(CString(path), sizeLimit < kMinSizeLimit ? kMinSizeLimit : sizeLimit);
        // Comes after Retarget, so a throw there leaves the old setting in place.
        m_appender.WithQueueLock([&] { m_keepOpen = keepOpen; });
        return 1;
    } catch (...) {
        return 0;
    }
}

void CPlainLog::SetFlush(int flush) {
    m_appender.WithQueueLock([&] { m_flush = flush; });
}

CString CPlainLog::GetPath() { return m_appender.Path(); }

int CPlainLog::WriteLine(const char* text) {
    try {
        m_appender.Append(Line(text));
    } catch (...) {
    }
    return 1;
}

void CPlainLog::QueueLine(const char* text, CLogAppender::Pending& line) {
    try {
        m_appender.Queue(Line(text), line);
    } catch (...) {
    }
}

void CPlainLog::Commit(CLogAppender::Pending& line) { m_appender.Commit(line); }

int CPlainLog::WriteFormat(const char* format, ...) {
    // Zero-filled, so a null format still writes a line, one with a stamp and no text.
    char buffer[kFormatBufferSize] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    return WriteLine(buffer);
}
