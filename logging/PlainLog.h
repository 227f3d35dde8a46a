#pragma once

#include "kestrix/CString.h"
#include "logging/LogAppender.h"

// The plain log (".txt"): one time-stamped line per call, every line feed
// stored as CR LF, written only while the process-wide switch is on.
//
// Lines are stamped in one order under the appender's queue lock and written
// by group commit (see CLogAppender): the file stays open, every line reaches
// the kernel before WriteLine returns, so the flush setting changes nothing.
class CPlainLog {
public:
    static constexpr int kInitialSizeLimit = 5120000;
    static constexpr int kMinSizeLimit = 1024;
    static constexpr size_t kFormatBufferSize = 2048;

    CPlainLog();
    virtual ~CPlainLog();
    CPlainLog(const CPlainLog&) = delete;
    CPlainLog& operator=(const CPlainLog&) = delete;

    // The process-wide writer every engine shares, built on first use; its
    // first path is the host folder followed by "log.txt".
    static CPlainLog& Global();

    // 0 when path is null or ""; else later writes go to path, the size
    // limit raised to at least 1024, and 1.
    int Init(const char* path, int sizeLimit, int keepOpen);
    // Always 1: a line that cannot be written is skipped (and reported).
    int WriteLine(const char* text);
    // WriteLine in two steps, as CCipherLog::Queue and Commit.
    void QueueLine(const char* text, CLogAppender::Pending& line);
    void Commit(CLogAppender::Pending& line);
    // C formatting into a 2048-byte buffer (cut to fit), then WriteLine.
    int WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Kept as a setting: non-zero = flush after every line.
    void SetFlush(int flush);

    CString GetPath();

private:
    class Line;

    int m_keepOpen;  // the appender's queue lock; as given to Init
    int m_flush;     // the appender's queue lock
    CLogAppender m_appender;
};
