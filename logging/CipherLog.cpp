/*
 * Turns each text line into a length-prefixed, zero-padded, Blowfish-encrypted record and hands it
 * to an appender, which does the file work. Write does this in one call; Queue and Commit split it
 * so the caller can work in between. The constructor installs a default key, which SetKey replaces
 * for later records.
 */
#include "logging/CipherLog.h"

#include <cstring>

#include "logging/BackupNames.h"
#include "logging/LogStamp.h"

// The largest record is 4 + 4088 + 6 = 4098 bytes, so Build needs no further bounds check on out.
static_assert(CCipherLog::kLengthFieldSize + CCipherLog::kMaxCipherLength + CCipherLog::kSeparatorLength <=
              CLogRecordBuilder::kMaxRecord);

// Stamps, pads and encrypts one line; runs under the appender's queue lock.
class CCipherLog::Record : public CLogRecordBuilder {
public:
    Record(const char* text, const CBlowfishCipher& cipher) : m_text(text), m_cipher(cipher) {}

    size_t Build(char* out) const override {
        char line[kLogLineBufferSize];
        size_t lineLength = KxStampLogLine(m_text, line);
        // Rounds up to whole 8-byte cipher blocks: 21 becomes 24, 24 stays 24.
        size_t n = (lineLength + 7) / 8 * 8;
        if (n == 0 || n > kMaxCipherLength) return 0;
        auto* record = reinterpret_cast<unsigned char*>(out);
        // Low byte first whatever the host's byte order: n = 264 gives 08 01 00 00. The padding is
        // counted in n.
        for (size_t i = 0; i < kLengthFieldSize; ++i) record[i] = static_cast<unsigned char>(n >> (8 * i));
        unsigned char* body = record + kLengthFieldSize;
        std::memcpy(body, line, lineLength);
        std::memset(body + lineLength, 0, n - lineLength);
        // Only the body is encrypted, in place; the length and separator stay readable.
        m_cipher.Encrypt(body, n, CBlowfishCipher::ECB);
        std::memcpy(body + n, kSeparator, kSeparatorLength);
        return kLengthFieldSize + n + kSeparatorLength;
    }

private:
    const char* m_text;
    const CBlowfishCipher& m_cipher;
};

CCipherLog::CCipherLog()
    : m_keepOpen(0), m_appender(KxLogName::kEncrypted, &KxEncryptedBackupName, kDefaultSizeLimit) {
    m_cipher.SetKey(reinterpret_cast<const unsigned char*>(kDefaultKey), std::strlen(kDefaultKey));
}

CCipherLog::~CCipherLog() = default;

CCipherLog& CCipherLog::Global() {
    static CCipherLog log;
    return log;
}

int CCipherLog::Init(const char* path, int keepOpen) {
    if (path == nullptr || *path == '\0') return 0;
    try {
        m_appender.Retarget(CString(path), kDefaultSizeLimit);
        m_appender.WithQueueLock([&] { m_keepOpen = keepOpen; });
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCipherLog::SetKey(const unsigned char* key, int length) {
    // Checked before the cast to size_t, which would turn a negative length into a huge one.
    if (key == nullptr || length < 1 || length > static_cast<int>(CBlowfishCipher::kMaxKeyLength)) return 0;
    // The key schedule is built in a local, so the queue lock is held just for the copy.
    CBlowfishCipher cipher;
    cipher.SetKey(key, static_cast<size_t>(length));
    m_appender.WithQueueLock([&] { m_cipher = cipher; });
    return 1;
}

CString CCipherLog::GetPath() { return m_appender.Path(); }

int CCipherLog::Write(const char* text) {
    try {
        return m_appender.Append(Record(text, m_cipher)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CCipherLog::Queue(const char* text, CLogAppender::Pending& record) {
    try {
        // After a 1, the record stays pending until Commit or its destructor finishes it.
        return m_appender.Queue(Record(text, m_cipher), record) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CCipherLog::Commit(CLogAppender::Pending& record) { return m_appender.Commit(record) ? 1 : 0; }
