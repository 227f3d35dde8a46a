/*
 * Turns encrypted bytes that arrive cut at arbitrary places into decrypted lines and damage
 * reports. Feed and Finish share one scan over the pending bytes, which leaves an incomplete
 * record pending until more arrives. After damage a resync flag, kept between calls, makes the
 * scan search for the next place to resume. Finish must come last, as it settles whatever is still
 * incomplete.
 */
#include "logging/LogReader.h"

#include <cstring>

#include "logging/EncryptedLog.h"

namespace {

constexpr std::string_view kSeparator(CCipherLog::kSeparator, CCipherLog::kSeparatorLength);
constexpr size_t kHeader = CCipherLog::kLengthFieldSize;

// The bytes 10 02 00 00 give 0x210, or 528, whatever the machine's byte order.
uint32_t LoadLittle(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// The upper bound also keeps the copy into Scan's fixed buffer within its size.
bool ValidLength(uint32_t n) {
    return n != 0 && n % CBlowfishCipher::kBlockSize == 0 && n <= CCipherLog::kMaxCipherLength;
}

// A whole record starts at: a valid length and its separator where it belongs.
bool WholeRecordAt(std::string_view data, size_t at) {
    if (data.size() < at || data.size() - at < kHeader) return false;
    uint32_t n = LoadLittle(data.data() + at);
    return ValidLength(n) && data.size() - at >= kHeader + n + kSeparator.size() &&
           data.substr(at + kHeader + n, kSeparator.size()) == kSeparator;
}

}  // namespace

void CLogReader::Feed(std::string_view bytes, CLogRecordSink& sink) {
    m_pending.append(bytes);
    m_offset += bytes.size();
    size_t used = Scan(false, sink);
    // Keeps m_pendingOffset at the stream offset of m_pending's first byte: with 100 bytes fed and
    // 78 used, it is 78 and 22 bytes stay.
    m_pending.erase(0, used);
    m_pendingOffset += used;
}

void CLogReader::Finish(CLogRecordSink& sink) {
    size_t used = Scan(true, sink);
    m_pending.erase(0, used);
    m_pendingOffset += used;
    if (!m_pending.empty() && !m_resyncing) Damage(m_pendingOffset, "unfinished record at the end", sink);
    m_pendingOffset += m_pending.size();
    m_pending.clear();
    m_resyncing = false;
}

void CLogReader::Damage(uint64_t offset, std::string_view reason, CLogRecordSink& sink) {
    m_damageFound = true;
    sink.OnDamage(offset, reason);
}

size_t CLogReader::Scan(bool atEnd, CLogRecordSink& sink) {
    std::string_view data(m_pending);
    size_t at = 0;
    unsigned char body[CCipherLog::kMaxCipherLength];
    while (at < data.size()) {
        if (m_resyncing) {
            // Reading resumes right after the next separator, or earlier where a
            // whole record starts (bytes slipped in between two records).
            size_t p = at;
            bool found = false;
            for (; p < data.size(); ++p) {
                size_t left = data.size() - p;
                if (data.substr(p, kSeparator.size()) == kSeparator) {
                    p += kSeparator.size();
                    found = true;
                    break;
                }
                if (WholeRecordAt(data, p)) {
                    found = true;
                    break;
                }
                uint32_t n = left >= kHeader ? LoadLittle(data.data() + p) : 0;
                // Too few bytes to rule out a separator or a record at p: the search stops here
                // and the next Feed takes it up again, with m_resyncing still set.
                bool undecided = left < kSeparator.size() || (ValidLength(n) && left < kHeader + n + kSeparator.size());
                if (undecided && !atEnd) return p;
            }
            if (!found) return data.size();  // only at the end: the rest is part of the damage
            m_resyncing = false;
            at = p;
            continue;
        }
        if (data.size() - at < kHeader) {
            if (atEnd) Damage(m_pendingOffset + at, "length field runs past the end of the file", sink);
            return atEnd ? data.size() : at;
        }
        uint32_t n = LoadLittle(data.data() + at);
        const char* problem = nullptr;
        if (!ValidLength(n)) {
            problem = "length field is not a multiple of 8 from 8 to 4088";
        } else if (data.size() - at < kHeader + n + kSeparator.size()) {
            // With a 4-byte field, n = 16 and a 6-byte separator, 26 bytes are needed; until then
            // the record waits and is read again from its length.
            if (!atEnd) return at;
            problem = "record runs past the end of the file";
        } else if (data.substr(at + kHeader + n, kSeparator.size()) != kSeparator) {
            problem = "separator |KAVR| missing";
        }
        if (problem != nullptr) {
            Damage(m_pendingOffset + at, problem, sink);
            m_resyncing = true;
            // Moves one byte only, so a whole record starting inside the damaged bytes is still
            // found.
            ++at;
            continue;
        }
        std::memcpy(body, data.data() + at + kHeader, n);
        m_cipher.Decrypt(body, n, CBlowfishCipher::ECB);
        const char* line = reinterpret_cast<const char*>(body);
        // The line points into body, which the next record overwrites, so a sink that keeps it
        // must copy it. Without a zero byte it is n bytes long.
        sink.OnRecord(m_pendingOffset + at, std::string_view(line, strnlen(line, n)));
        at += kHeader + n + kSeparator.size();
    }
    return at;
}
