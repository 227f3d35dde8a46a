#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kestrix/CString.h"
#include "logging/BlowfishCipher.h"
#include "logging/LogAppender.h"

// The encrypted log (".mrs"): one record per line, each the 4-byte
// little-endian length N, N bytes of the time-stamped line zero-padded to a
// multiple of 8 and Blowfish-encrypted in ECB mode, then "|KAVR|".
//
// Each writing thread stamps and encrypts its own record, then queues it;
// the queue is written by group commit (see CLogAppender); the
// file stays open whatever the keep-open setting says, and a Write returns
// once its record was handed to the kernel. A record queued ahead of other
// work (Queue, then Commit) is encrypted after that work while a CPU is to
// spare, else before it.
class CCipherLog {
public:
    static constexpr int kDefaultSizeLimit = 512000;
    static constexpr const char* kDefaultKey = "MOLV_PYX";
    static constexpr const char* kSeparator = "|KAVR|";
    static constexpr size_t kSeparatorLength = 6;
    static constexpr size_t kLengthFieldSize = 4;
    // A record's ciphertext must stay below this (the record buffer is 4096 bytes).
    static constexpr size_t kMaxCipherLength = 4088;

    CCipherLog();
    virtual ~CCipherLog();
    CCipherLog(const CCipherLog&) = delete;
    CCipherLog& operator=(const CCipherLog&) = delete;

    // The process-wide writer every engine shares, built on first use.
    static CCipherLog& Global();

    // 0 when path is null or ""; else later writes go to path and 1.
    int Init(const char* path, int keepOpen);
    // 1 when the record was written, 0 when not.
    int Write(const char* text);
    // Write in two steps: Queue stamps the record and fixes its place in the
    // file (1 when queued); Commit encrypts it, unless the thread writing
    // its batch got there first, and returns once it was written (1) or
    // not (0). What the caller does between the two waits for no cipher,
    // except while no CPU is to spare (KxCpuToSpare): then Queue encrypts.
    int Queue(const char* text, CLogAppender::Pending& record);
    int Commit(CLogAppender::Pending& record);
    // Key of every later record: 1 to 56 bytes; returns 1 when taken.
    int SetKey(const unsigned char* key, int length);

    CString GetPath();

private:
    class Record;

    // The current key's schedule, valid until this thread's next call. Each
    // thread keeps the schedule it last used and takes m_keyLock only when
    // the key changed: no lock or shared count every engine's records touch
    // (a record whose encryption waits for Commit holds a count of its own).
    const std::shared_ptr<const CBlowfishCipher>& Key();

    int m_keepOpen;                                // the appender's queue lock; as given to Init
    std::mutex m_keyLock;                          // guards m_key only; taken alone
    std::shared_ptr<const CBlowfishCipher> m_key;  // m_keyLock; the current key's schedule
    std::atomic<uint64_t> m_keyVersion;            // stored under m_keyLock; names m_key, unique in the process
    CLogAppender m_appender;
};
