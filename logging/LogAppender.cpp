#include "logging/LogAppender.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

CLogAppender::CLogAppender(KxLogName name, KxBackupNamer namer, long long sizeLimit)
    : m_name(name), m_namer(namer), m_sizeLimit(sizeLimit) {}

CLogAppender::~CLogAppender() { CloseFile(); }

void CLogAppender::Retarget(const CString& path, long long sizeLimit) {
    // Records queued but not yet at the file go to the new path.
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_path = path;
    m_sizeLimit = sizeLimit;
    ++m_generation;
}

CString CLogAppender::Path() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_path;
}

bool CLogAppender::Append(const CLogRecordBuilder& builder) {
    try {
        char record[CLogRecordBuilder::kMaxRecord];
        Waiter me;
        std::unique_lock<std::mutex> lock(m_queueLock);
        const size_t n = builder.Build(record);
        if (n == 0 || n > sizeof record) return false;
        {
            const size_t bytes = m_pending.bytes.size(), records = m_pending.ends.size();
            try {
                m_pending.bytes.append(record, n);
                m_pending.ends.push_back(bytes + n);
                m_pending.waiters.push_back(&me);
            } catch (...) {
                m_pending.bytes.resize(bytes);
                m_pending.ends.resize(records);
                m_pending.waiters.resize(records);
                throw;
            }
        }
        while (!me.done) {
            if (m_writing) {
                m_batchDone.wait(lock);
                continue;
            }
            // This thread writes everything queued so far, its own record included.
            m_writing = true;
            Batch batch = std::move(m_pending);
            m_pending = std::move(m_spare);
            m_pending.Clear();
            if (m_generation != m_fileGeneration) {
                CloseFile();
                m_filePath = m_path;
                m_fileGeneration = m_generation;
            }
            m_fileSizeLimit = m_sizeLimit;
            lock.unlock();
            WriteBatch(batch);
            lock.lock();
            for (Waiter* waiter : batch.waiters) waiter->done = true;
            batch.Clear();
            m_spare = std::move(batch);
            m_writing = false;
            m_batchDone.notify_all();
        }
        return me.written;
    } catch (...) {
        return false;
    }
}

void CLogAppender::CloseFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_open = KxFileIdentity{};
}

void CLogAppender::Fail(const Batch& batch, size_t first, size_t last, KxLogFailure cause, int error) {
    if (first >= last) return;
    for (size_t i = first; i < last; ++i) batch.waiters[i]->written = false;
    KxReportLogFailure(m_name, cause, m_filePath, error, last - first);
}

bool CLogAppender::EnsureOpen(uint64_t lostIfNot) {
    if (m_fd >= 0) return true;
    m_fd = KxOpenLogAppend(m_filePath);
    if (m_fd < 0) {
        KxReportLogFailure(m_name, KxLogFailure::kOpen, m_filePath, errno, lostIfNot);
        return false;
    }
    m_open = KxIdentityOfFd(m_fd);
    return true;
}

void CLogAppender::WriteRecords(const Batch& batch, size_t first, size_t last) {
    if (first >= last) return;
    const size_t from = first == 0 ? 0 : batch.ends[first - 1];
    const size_t to = batch.ends[last - 1];
    int error = 0;
    const size_t done = KxWriteAll(m_fd, batch.bytes.data() + from, to - from, &error);
    size_t i = first;
    for (; i < last && batch.ends[i] <= from + done; ++i) batch.waiters[i]->written = true;
    if (error != 0) {
        Fail(batch, i, last, KxLogFailure::kWrite, error);
        m_open = KxIdentityOfFd(m_fd);  // a short write leaves the length unknown
    }
}

// The full file is moved aside under a name no other writer has taken, and
// a new one started. When another process has already moved it, the path
// names a new file: this writer just follows it there.
void CLogAppender::Rotate(uint64_t lostIfNot) {
    KxFileIdentity atPath = KxIdentityOfPath(m_filePath);
    if (atPath.SameFileAs(m_open)) {
        const KxLogClock clock = KxGetLogClock();
        int error = EEXIST;
        for (int attempt = 0; error == EEXIST && attempt < 100; ++attempt)
            error = KxRenameNoReplace(m_filePath, m_namer(m_filePath, clock, attempt));
        if (error != 0) {
            // The old file stays under its name; appending to it goes on.
            KxReportLogFailure(m_name, KxLogFailure::kRename, m_filePath, error, 0);
            return;
        }
    }
    CloseFile();
    EnsureOpen(lostIfNot);
}

void CLogAppender::WriteBatch(const Batch& batch) {
    const size_t count = batch.ends.size();
    // One lookup of the path per batch: renamed or removed from outside (or
    // rotated by another process) means the open file is no longer the log.
    if (m_fd >= 0) {
        KxFileIdentity atPath = KxIdentityOfPath(m_filePath);
        if (atPath.SameFileAs(m_open)) {
            m_open.length = atPath.length;  // other writers' appends included
        } else {
            CloseFile();
        }
    }
    if (!EnsureOpen(count)) {
        for (Waiter* waiter : batch.waiters) waiter->written = false;
        return;
    }
    const long long fileLimit = KxFileSizeLimit();
    size_t first = 0;
    for (size_t i = 0; i < count; ++i) {
        const long long length = static_cast<long long>(batch.ends[i] - (i == 0 ? 0 : batch.ends[i - 1]));
        if (m_open.length > m_fileSizeLimit) {
            WriteRecords(batch, first, i);
            first = i;
            Rotate(count - i);
            if (m_fd < 0) return;  // reported; the rest of the batch is lost
        }
        if (fileLimit >= 0 && m_open.length + length > fileLimit) {
            WriteRecords(batch, first, i);
            Fail(batch, i, i + 1, KxLogFailure::kSizeLimit, EFBIG);
            first = i + 1;
            continue;
        }
        m_open.length += length;
    }
    WriteRecords(batch, first, count);
}
