#include "logging/LogAppender.h"

#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "logging/BlowfishCipher.h"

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
    Pending record;
    return Queue(builder, record) && Commit(record);
}

bool CLogAppender::Queue(const CLogRecordBuilder& builder, Pending& record, bool sealLater) {
    try {
        if (record.m_owner != nullptr) return false;
        Waiter& waiter = record.m_waiter;
        waiter.seal = KxRecordSeal{};
        const size_t n = builder.Build(waiter.bytes, sealLater ? &waiter.seal : nullptr);
        if (n == 0 || n > sizeof waiter.bytes) return false;
        waiter.length = n;
        // Seen by the batch writer through m_queueLock, as the bytes are.
        waiter.sealState.store(waiter.seal.key ? kUnsealed : kSealed, std::memory_order_relaxed);
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_pending.waiters.push_back(&waiter);  // the writer assembles the bytes
        waiter.batch = m_pendingBatch;
        waiter.written = false;
        record.m_owner = this;
        return true;
    } catch (...) {
        return false;
    }
}

void CLogAppender::Seal(Waiter& record, bool wait) {
    int state = kUnsealed;
    if (record.sealState.compare_exchange_strong(state, kSealing, std::memory_order_acquire)) {
        try {
            record.seal.key->Encrypt(reinterpret_cast<unsigned char*>(record.bytes) + record.seal.from,
                                     record.seal.length, CBlowfishCipher::ECB);
        } catch (...) {
            record.length = 0;  // never written half in the clear
        }
        record.seal.key.reset();
        record.sealState.store(kSealed, std::memory_order_release);
        return;
    }
    // The other thread is at it: a few hundred nanoseconds of encryption.
    while (wait && record.sealState.load(std::memory_order_acquire) != kSealed) std::this_thread::yield();
}

bool CLogAppender::Assemble(Batch& batch) {
    try {
        for (Waiter* record : batch.waiters) {
            Seal(*record, true);
            batch.bytes.append(record->bytes, record->length);
            batch.ends.push_back(batch.bytes.size());
        }
        return true;
    } catch (...) {
        return false;
    }
}

CLogAppender::Pending::~Pending() {
    if (m_owner != nullptr) m_owner->Commit(*this);
}

bool CLogAppender::Commit(Pending& record) {
    if (record.m_owner != this) return false;
    record.m_owner = nullptr;
    Seal(record.m_waiter, false);  // unless a batch writer got there first
    const Waiter& me = record.m_waiter;
    for (;;) {
        uint64_t state = m_state.load(std::memory_order_acquire);
        if ((state >> 1) >= me.batch) return me.written;
        if ((state & 1) == 0) {
            // Nobody at the file: this record is in the queue, and the thread
            // that sets the writing bit writes everything queued so far.
            if (m_state.compare_exchange_weak(state, state | 1, std::memory_order_acquire)) WriteQueued();
            continue;
        }
        const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
        while (m_state.load(std::memory_order_acquire) == state && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::unique_lock<std::mutex> sleep(m_sleepLock);
        m_sleepers.fetch_add(1);
        m_wake[me.batch & 1].wait(sleep, [&] { return m_state.load() != state; });
        m_sleepers.fetch_sub(1);
    }
}

void CLogAppender::WriteQueued() {
    std::unique_lock<std::mutex> lock(m_queueLock);
    Batch batch = std::move(m_pending);
    m_pending = std::move(m_spare);
    m_pending.Clear();
    const uint64_t number = m_pendingBatch++;
    if (m_generation != m_fileGeneration) {
        CloseFile();
        m_filePath = m_path;
        m_fileGeneration = m_generation;
    }
    m_fileSizeLimit = m_sizeLimit;
    lock.unlock();
    if (Assemble(batch)) {
        WriteBatch(batch);
        for (Waiter* record : batch.waiters)
            if (record->length == 0) record->written = false;
    } else {
        for (Waiter* record : batch.waiters) record->written = false;
        KxReportLogFailure(m_name, KxLogFailure::kWrite, m_filePath, ENOMEM, batch.waiters.size());
    }
    batch.Clear();
    m_spare = std::move(batch);
    // Done and the writing bit cleared in one store: a waiter never sees the
    // file free with its batch still shown as pending.
    m_state.store(number << 1);
    if (m_sleepers.load() > 0) {
        std::lock_guard<std::mutex> sleep(m_sleepLock);  // a sleeper is either waiting or sees the new state
        m_wake[number & 1].notify_all();      // this batch's waiters: written
        m_wake[(number + 1) & 1].notify_one();  // one of the next batch's, to write it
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
    // Not pointed at a file yet (no engine was made): there is no log whose
    // records could be lost, so nothing is reported.
    if (m_filePath.IsEmpty()) return false;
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
    if (error == EFBIG) {
        // The file size limit was lowered since it was last looked at: from
        // now on it is looked at before every batch.
        Fail(batch, i, last, KxLogFailure::kSizeLimit, error);
        m_fileSizeCap = KxFileSizeLimit();
        m_open = KxIdentityOfFd(m_fd);
    } else if (error != 0) {
        Fail(batch, i, last, KxLogFailure::kWrite, error);
        m_open = KxIdentityOfFd(m_fd);  // a short write leaves the length unknown
        m_lookAgain = true;             // and the file may have gone: the next batch looks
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
        // ENOENT: another process moved it aside between the look and the
        // move; nothing was lost, the path is followed below.
        if (error != 0 && error != ENOENT) {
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
    // The open file is looked at again (its length with other writers'
    // appends, whether it was removed, whether the path still names it, the
    // file size limit) at most every kPathCheckInterval, and on every batch
    // after a failed write or while a file size limit is set, where the
    // length must be exact. Looking costs more than the write it guards (an
    // fstat(2) right after a write(2) takes longer than the write here), so
    // between looks the length is this writer's own count: a file removed or
    // moved from outside is followed within the interval, and another
    // process's appends count towards the size limit from the next look.
    const Clock::time_point now = Clock::now();
    if (m_fd >= 0 && (m_lookAgain || m_fileSizeCap >= 0 || now - m_lastPathCheck >= kPathCheckInterval)) {
        KxFileIdentity open = KxIdentityOfFd(m_fd);
        bool stale = open.length < 0 || open.links == 0;
        if (!stale && (m_lookAgain || now - m_lastPathCheck >= kPathCheckInterval)) {
            stale = !KxIdentityOfPath(m_filePath).SameFileAs(open);
            m_lastPathCheck = now;
            m_fileSizeCap = KxFileSizeLimit();
        } else if (m_fileSizeCap >= 0) {
            m_fileSizeCap = KxFileSizeLimit();  // a limit raised again lets the next record in
        }
        m_lookAgain = false;
        if (stale) {
            CloseFile();
        } else {
            m_open = open;
        }
    }
    if (m_fd < 0) {
        m_lastPathCheck = now;
        m_fileSizeCap = KxFileSizeLimit();
    }
    if (!EnsureOpen(count)) {
        for (Waiter* waiter : batch.waiters) waiter->written = false;
        return;
    }
    const long long fileLimit = m_fileSizeCap;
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
