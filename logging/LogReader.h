#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logging/BlowfishCipher.h"

// What a reader of the encrypted log is told, in file order.
class CLogRecordSink {
public:
    virtual ~CLogRecordSink() = default;
    // One whole record: its byte offset and its line (cut at the first zero byte).
    virtual void OnRecord(uint64_t offset, std::string_view line) = 0;
    // A damaged record at offset; reading goes on after the next "|KAVR|".
    virtual void OnDamage(uint64_t offset, std::string_view reason) = 0;
};

// Walks ".mrs" records as their bytes arrive: Feed whatever was read, in
// order; records are reported as soon as they are whole. Finish says no more
// bytes will come, so an unfinished record at the end is damage.
class CLogReader {
public:
    explicit CLogReader(const CBlowfishCipher& cipher) : m_cipher(cipher) {}

    void Feed(std::string_view bytes, CLogRecordSink& sink);
    void Finish(CLogRecordSink& sink);

    uint64_t Offset() const { return m_offset; }  // bytes fed so far
    bool DamageFound() const { return m_damageFound; }

private:
    // Reads whole records from m_pending; returns the bytes used.
    size_t Scan(bool atEnd, CLogRecordSink& sink);
    void Damage(uint64_t offset, std::string_view reason, CLogRecordSink& sink);

    const CBlowfishCipher& m_cipher;
    std::string m_pending;  // bytes not yet used, starting at m_pendingOffset
    uint64_t m_pendingOffset = 0;
    uint64_t m_offset = 0;
    bool m_resyncing = false;  // looking for the separator after a damaged record
    bool m_damageFound = false;
};
