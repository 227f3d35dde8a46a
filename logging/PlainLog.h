#pragma once

#include <cstdio>

#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"

// The plain log (".txt"): one time-stamped line per call, every line feed
// stored as CR LF, written only while the process-wide switch is on.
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
    // Always 1: a file that cannot be opened skips the line.
    int WriteLine(const char* text);
    // C formatting into a 2048-byte buffer (cut to fit), then WriteLine.
    int WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // With keep open set: non-zero = flush after every line.
    void SetFlush(int flush);

    CString GetPath();

private:
    void CloseFile();
    void RotateIfFull();

    // Fields in this order; all but the lock itself are guarded by m_lock.
    CRecursiveLock m_lock;
    CString m_path;
    int m_sizeLimit;
    int m_keepOpen;
    int m_flush;
    FILE* m_file;
};
