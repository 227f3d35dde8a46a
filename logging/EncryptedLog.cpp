#include "logging/EncryptedLog.h"

#include <cstring>

#include "logging/BackupNames.h"
#include "logging/LogStamp.h"
#include "platform/SpinBudget.h"
#include "platform/ThreadObject.h"

static_assert(CCipherLog::kLengthFieldSize + CCipherLog::kMaxCipherLength + CCipherLog::kSeparatorLength <=
              CLogRecordBuilder::kMaxRecord);

// Stamps, pads and encrypts one line on the writing thread.
class CCipherLog::Record : public CLogRecordBuilder {
public:
    Record(const char* text, const std::shared_ptr<const CBlowfishCipher>& key) : m_text(text), m_key(key) {}

    size_t Build(char* out, KxRecordSeal* later) const override {
        char line[kLogLineBufferSize];
        size_t lineLength = KxStampLogLine(m_text, line);
        size_t n = (lineLength + 7) / 8 * 8;
        if (n == 0 || n > kMaxCipherLength || !m_key) return 0;
        auto* record = reinterpret_cast<unsigned char*>(out);
        for (size_t i = 0; i < kLengthFieldSize; ++i) record[i] = static_cast<unsigned char>(n >> (8 * i));
        unsigned char* body = record + kLengthFieldSize;
        std::memcpy(body, line, lineLength);
        std::memset(body + lineLength, 0, n - lineLength);
        if (later != nullptr) {
            *later = KxRecordSeal{m_key, kLengthFieldSize, n};
        } else {
            m_key->Encrypt(body, n, CBlowfishCipher::ECB);
        }
        std::memcpy(body + n, kSeparator, kSeparatorLength);
        return kLengthFieldSize + n + kSeparatorLength;
    }

private:
    const char* m_text;
    const std::shared_ptr<const CBlowfishCipher>& m_key;
};

namespace {
// Key versions of every log in the process: a thread's cached schedule
// can never be taken for another log's or a later key's.
std::atomic<uint64_t> g_nextKeyVersion{1};

CBlowfishCipher DefaultCipher() {
    CBlowfishCipher cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(CCipherLog::kDefaultKey), std::strlen(CCipherLog::kDefaultKey));
    return cipher;
}
}  // namespace

CCipherLog::CCipherLog()
    : m_keepOpen(0),
      m_key(std::make_shared<const CBlowfishCipher>(DefaultCipher())),
      m_keyVersion(g_nextKeyVersion.fetch_add(1)),
      m_appender(KxLogName::kEncrypted, &KxEncryptedBackupName, kDefaultSizeLimit) {}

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
    if (key == nullptr || length < 1 || length > static_cast<int>(CBlowfishCipher::kMaxKeyLength)) return 0;
    try {
        CBlowfishCipher cipher;
        cipher.SetKey(key, static_cast<size_t>(length));
        std::shared_ptr<const CBlowfishCipher> key = std::make_shared<const CBlowfishCipher>(cipher);
        std::lock_guard<std::mutex> guard(m_keyLock);
        m_key = std::move(key);
        m_keyVersion.store(g_nextKeyVersion.fetch_add(1), std::memory_order_release);
        return 1;
    } catch (...) {
        return 0;
    }
}

CString CCipherLog::GetPath() { return m_appender.Path(); }

const std::shared_ptr<const CBlowfishCipher>& CCipherLog::Key() {
    struct Cached {
        uint64_t version = 0;
        std::shared_ptr<const CBlowfishCipher> key;
    };
    Cached& cached = KxThreadObject<Cached>();
    if (cached.version != m_keyVersion.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(m_keyLock);
        cached.key = m_key;
        cached.version = m_keyVersion.load(std::memory_order_relaxed);
    }
    return cached.key;
}

int CCipherLog::Write(const char* text) {
    try {
        return m_appender.Append(Record(text, Key())) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CCipherLog::Queue(const char* text, CLogAppender::Pending& record) {
    try {
        // Encrypting after the caller's work shortens that work only while a
        // CPU is free to encrypt meanwhile. With every CPU busy (many engines
        // at once) it merely moves the encryption to the batch writer, which
        // then holds the file longer for everyone: measured at 64 engines,
        // a quarter more CPU per call and a third fewer calls a second.
        return m_appender.Queue(Record(text, Key()), record, KxCpuToSpare()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CCipherLog::Commit(CLogAppender::Pending& record) { return m_appender.Commit(record) ? 1 : 0; }
