#pragma once

#include <cstdio>

#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"
#include "logging/BlowfishCipher.h"

// The encrypted log (".mrs"): one record per line, each the 4-byte
// little-endian length N, N bytes of the time-stamped line zero-padded to a
// multiple of 8 and Blowfish-encrypted in ECB mode, then "|KAVR|".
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
    // Key of every later record: 1 to 56 bytes; returns 1 when taken.
    int SetKey(const unsigned char* key, int length);

    CString GetPath();

private:
    bool OpenIfClosed();
    void CloseFile();
    void RotateIfFull();

    // Fields in this order; all are guarded by m_lock.
    FILE* m_file;
    CString m_path;
    int m_keepOpen;
    int m_sizeLimit;
    CRecursiveLock m_lock;
    CBlowfishCipher m_cipher;  // schedule of the current key, computed once per key
};
