#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrix/CString.h"
#include "logging/LogFile.h"
#include "logging/LogHealth.h"
#include "logging/LogStamp.h"

class CBlowfishCipher;

// What a record's build may leave until the record has its place in the
// file: encrypting bytes [from, from + length) of it in ECB mode with key.
struct KxRecordSeal {
    std::shared_ptr<const CBlowfishCipher> key;  // none: nothing left to do
    size_t from = 0;
    size_t length = 0;
};

// Builds one record for the appender's queue. Runs on the writing thread,
// outside every appender lock, so threads stamp and encrypt at the same
// time; the record's place in the file is the order the built records
// reach the queue.
class CLogRecordBuilder {
public:
    virtual ~CLogRecordBuilder() = default;
    // The most bytes a record may have.
    static constexpr size_t kMaxRecord = 8192;
    // Writes the record at out (kMaxRecord bytes); its length, 0 for none.
    // With later given, the builder may leave its encryption there instead
    // of doing it (the bytes it names are then written still in the clear).
    virtual size_t Build(char* out, KxRecordSeal* later) const = 0;
};

// The name a full file is moved to; tries count from 0: try 0 is the
// writer's usual name, later tries make it unique (a name already taken by
// another process's backup is never replaced).
using KxBackupNamer = CString (*)(const CString& path, const KxLogClock& clock, int attempt);

// One log file appended to by every thread of the process, and possibly by
// other processes. The file stays open. Built records queue behind the writer now
// at the file; when it is done, the first of them writes the whole queue in
// one write(2) (group commit). Append returns once its own record was handed
// to the kernel, so a crash of the process loses no record that was
// acknowledged.
//
// The open file and its path are looked at every few milliseconds (at most
// every kPathCheckInterval, before every rotation, after a failed write, and
// before every batch while a file size limit is set): a file removed or
// renamed from outside, or rotated by another process, is noticed within
// that time and the path reopened. A file longer than the size limit is moved aside before the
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

private:
    enum SealState : int { kSealed, kUnsealed, kSealing };
    struct Waiter {
        uint64_t batch = 0;    // the number of the batch the record is in; set under m_queueLock
        bool written = false;  // set by the batch writer before it publishes the batch as done
        // The record, built by its own thread before it is queued (the queue
        // lock hands it to the batch writer). A record queued with its
        // encryption left for later is sealed by its own thread in Commit or
        // by the batch writer, whichever takes sealState from kUnsealed to
        // kSealing first; the other waits for kSealed (release/acquire) when
        // it needs the bytes. So the writer never waits for a thread that is
        // busy elsewhere (nor for itself, when that thread logs again before
        // its Commit).
        std::atomic<int> sealState{kSealed};
        KxRecordSeal seal;  // the sealer's
        size_t length = 0;  // 0 once sealing failed: not written
        char bytes[CLogRecordBuilder::kMaxRecord];
    };

public:
    // A queued record not yet known to be written; its destructor waits
    // for it when Commit was not called. It holds the record's bytes (up
    // to kMaxRecord): made on the stack of the thread that logs.
    class Pending {
    public:
        Pending() = default;
        ~Pending();
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;

    private:
        friend class CLogAppender;
        CLogAppender* m_owner = nullptr;  // set while queued and not committed
        Waiter m_waiter;
    };

    // True when the record was built and written: Queue, then Commit.
    bool Append(const CLogRecordBuilder& builder);

    // Builds the record and gives it its place in the file (after every
    // record queued before, before every record queued after); false when
    // there is nothing to queue. Does not wait for the file. With sealLater,
    // the builder may leave the record's encryption for Commit, so that what
    // the caller does between the two (send a request, hand over a reply)
    // does not wait for it; if another thread's batch reaches the record
    // first, that thread encrypts it.
    bool Queue(const CLogRecordBuilder& builder, Pending& record, bool sealLater = false);
    // Returns once the queued record was handed to the kernel: true when it
    // was written. The caller may do other work between Queue and Commit.
    bool Commit(Pending& record);

    // Runs f under the queue lock (for settings the builder reads).
    template <class F>
    void WithQueueLock(F&& f) {
        std::lock_guard<std::mutex> guard(m_queueLock);
        f();
    }

private:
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

    // A waiter first spins this long for the batch ahead of it (one write(2),
    // a few microseconds) before it sleeps: waking a sleeping thread costs
    // more than the write it waited for. It yields as it spins, so with
    // every CPU busy the spin hands the CPU on instead of taking it (and
    // measured cheaper there than sleeping at once).
    static constexpr std::chrono::microseconds kSpinBeforeSleep{50};

    // Takes what is queued as the next batch, writes it and publishes it as
    // done. Called by the thread that set the writing bit of m_state.
    void WriteQueued();
    // Encrypts what the record left for later unless another thread
    // already took that on; with wait, returns only once it is done.
    static void Seal(Waiter& record, bool wait);
    // The batch's records one after another in batch.bytes (each sealed
    // first); false when there was no memory for them.
    static bool Assemble(Batch& batch);
    // The file work for one batch; run by one thread at a time (the writing bit),
    // without m_queueLock. Sets each waiter's written flag.
    void WriteBatch(const Batch& batch);
    // Opens m_filePath when no file is open; false (reported) when it cannot,
    // false and not reported while there is no path.
    bool EnsureOpen(uint64_t lostIfNot);
    void Rotate(uint64_t lostIfNot);
    // Writes records [first, last) of batch in one go; marks those written.
    void WriteRecords(const Batch& batch, size_t first, size_t last);
    void Fail(const Batch& batch, size_t first, size_t last, KxLogFailure cause, int error);
    void CloseFile();

    const KxLogName m_name;
    const KxBackupNamer m_namer;

    // Lock order: m_queueLock, then nothing (the file fields below are
    // owned by the one thread whose writing bit is set, not by a lock).
    std::mutex m_queueLock;
    Batch m_pending;               // m_queueLock
    uint64_t m_pendingBatch = 1;   // m_queueLock; the number m_pending's batch will have
    // The number of the last batch written, times two, plus one while a
    // thread is at the file (the writing bit). Waiters wait for it to
    // change, each until its own batch is done or the writer leaves: a
    // finished batch wakes its waiters without any of them taking
    // m_queueLock, and only one waiter of the next batch takes it, to write.
    std::atomic<uint64_t> m_state{0};
    // Where waiters sleep once their spin is over. A mutex and condition
    // variable, not std::atomic::wait: the MinGW runtime's atomic wait (no
    // futex there) lost wake-ups, and a receive thread slept in it until some
    // other record came. A waiter counts itself in m_sleepers and reads
    // m_state under m_sleepLock; the writer stores m_state, then reads
    // m_sleepers (both sequentially consistent), so either the waiter sees
    // the new state or the writer sees the sleeper and wakes it under the
    // same mutex. No write pays for the mutex while nobody sleeps.
    // Waiters sleep by their batch's parity: at most two batches have
    // waiters at once (the one at the file and the next), so a finished
    // batch wakes all of its own and one of the next, which takes the file
    // and writes its batch; the rest of that batch sleep on until it is
    // written. With many threads logging, a wake-up for every sleeper at
    // every batch cost more than the writes.
    // Lock order: m_sleepLock is taken alone.
    std::mutex m_sleepLock;
    std::condition_variable m_wake[2];  // m_sleepLock; index: a batch's number & 1
    std::atomic<int> m_sleepers{0};
    Batch m_spare;                 // the writer's; the last batch's buffers, reused
    CString m_path;                       // m_queueLock to change; copied to m_filePath by the writer
    long long m_sizeLimit;                // m_queueLock
    uint64_t m_generation = 0;            // m_queueLock; bumped by Retarget

    using Clock = std::chrono::steady_clock;
    // How often the path is looked up and the file size limit read again.
    static constexpr Clock::duration kPathCheckInterval = std::chrono::milliseconds(2);

    // Owned by the thread with the writing bit set (handed over under m_queueLock).
    Clock::time_point m_lastPathCheck{};
    long long m_fileSizeCap = -1;  // RLIMIT_FSIZE at the last check, -1 none
    bool m_lookAgain = false;      // a write failed: the next batch looks at the file and the path
    int m_fd = -1;
    CString m_filePath;
    long long m_fileSizeLimit = 0;
    uint64_t m_fileGeneration = ~uint64_t{0};
    KxFileIdentity m_open;  // of m_fd at the last check, length tracked
};
