#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kestrix/CString.h"
#include "logging/LogFile.h"
#include "logging/LogHealth.h"
#include "logging/LogStamp.h"

// Builds one record into the appender's queue; runs under the queue lock,
// so records reach the file in the order they were built (and stamped).
class CLogRecordBuilder {
public:
    virtual ~CLogRecordBuilder() = default;
    // The most bytes a record may have.
    static constexpr size_t kMaxRecord = 8192;
    // Writes the record at out (kMaxRecord bytes); its length, 0 for none.
    virtual size_t Build(char* out) const = 0;
};

// The name a full file is moved to; tries count from 0: try 0 is the
// writer's usual name, later tries make it unique (a name already taken by
// another process's backup is never replaced).
using KxBackupNamer = CString (*)(const CString& path, const KxLogClock& clock, int attempt);

// One log file appended to by every thread of the process, and possibly by
// other processes. The file stays open. Records queue behind the writer now
// at the file; when it is done, the first of them writes the whole queue in
// one write(2) (group commit). Append returns once its own record was handed
// to the kernel, so a crash of the process loses no record that was
// acknowledged.
//
// Before each batch the path is looked up (one lstat): a file renamed or
// removed from outside, or rotated by another process, is noticed and the
// path reopened. A file longer than the size limit is moved aside before the
// next record, as with a record-by-record writer; a record that would pass
// the process's file size limit is not written (and reported) rather than
// raising SIGXFSZ.
class CLogAppender {
public:
    CLogAppender(KxLogName name, KxBackupNamer namer, long long sizeLimit);
    ~CLogAppender();
    CLogAppender(const CLogAppender&) = delete;
    CLogAppender& operator=(const CLogAppender&) = delete;

    // Later records go to path (the open file is closed), rotating above limit.
    void Retarget(const CString& path, long long sizeLimit);
    CString Path();

    // True when the record was built and written.
    bool Append(const CLogRecordBuilder& builder);

    // Runs f under the queue lock (for settings the builder reads).
    template <class F>
    void WithQueueLock(F&& f) {
        std::lock_guard<std::mutex> guard(m_queueLock);
        f();
    }

private:
    struct Waiter {
        bool done = false;     // m_queueLock
        bool written = false;  // set by the batch writer before done
    };
    struct Batch {
        std::string bytes;
        std::vector<size_t> ends;  // end offset of each record in bytes
        std::vector<Waiter*> waiters;
        void Clear() {
            bytes.clear();
            ends.clear();
            waiters.clear();
        }
    };

    // The file work for one batch; run by one thread at a time (m_writing),
    // without m_queueLock. Sets each waiter's written flag.
    void WriteBatch(const Batch& batch);
    // Opens m_filePath when no file is open; false (reported) when it cannot.
    bool EnsureOpen(uint64_t lostIfNot);
    void Rotate(uint64_t lostIfNot);
    // Writes records [first, last) of batch in one go; marks those written.
    void WriteRecords(const Batch& batch, size_t first, size_t last);
    void Fail(const Batch& batch, size_t first, size_t last, KxLogFailure cause, int error);
    void CloseFile();

    const KxLogName m_name;
    const KxBackupNamer m_namer;

    // Lock order: m_queueLock, then nothing (the file fields below are
    // owned by the one thread whose m_writing is set, not by a lock).
    std::mutex m_queueLock;
    std::condition_variable m_batchDone;  // with m_queueLock
    Batch m_pending;                      // m_queueLock
    Batch m_spare;                        // m_queueLock; the last batch's buffers, reused
    bool m_writing = false;               // m_queueLock; a thread is at the file
    CString m_path;                       // m_queueLock to change; copied to m_filePath by the writer
    long long m_sizeLimit;                // m_queueLock
    uint64_t m_generation = 0;            // m_queueLock; bumped by Retarget

    // Owned by the thread with m_writing set (handed over under m_queueLock).
    int m_fd = -1;
    CString m_filePath;
    long long m_fileSizeLimit = 0;
    uint64_t m_fileGeneration = ~uint64_t{0};
    KxFileIdentity m_open;  // of m_fd at the last check, length tracked
};
