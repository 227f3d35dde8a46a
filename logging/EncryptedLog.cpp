#include "logging/EncryptedLog.h"

#include <cstring>
#include <exception>

#include "logging/LogFile.h"
#include "logging/LogStamp.h"
#include "platform/FileSystem.h"

CCipherLog::CCipherLog() : m_file(nullptr), m_keepOpen(0), m_sizeLimit(kDefaultSizeLimit) {
    m_cipher.SetKey(reinterpret_cast<const unsigned char*>(kDefaultKey), std::strlen(kDefaultKey));
}

CCipherLog::~CCipherLog() { CloseFile(); }

CCipherLog& CCipherLog::Global() {
    static CCipherLog log;
    return log;
}

int CCipherLog::Init(const char* path, int keepOpen) {
    if (path == nullptr || *path == '\0') return 0;
    CLockGuard guard(m_lock);
    CloseFile();  // a file left open belongs to the old path
    m_path = path;
    m_keepOpen = keepOpen;
    return 1;
}

int CCipherLog::SetKey(const unsigned char* key, int length) {
    if (key == nullptr || length < 1 || length > static_cast<int>(CBlowfishCipher::kMaxKeyLength)) return 0;
    CBlowfishCipher cipher;
    cipher.SetKey(key, static_cast<size_t>(length));
    CLockGuard guard(m_lock);
    m_cipher = cipher;
    return 1;
}

CString CCipherLog::GetPath() {
    CLockGuard guard(m_lock);
    return m_path;
}

bool CCipherLog::OpenIfClosed() {
    if (m_file == nullptr) {
        m_file = KxOpenLogFile(m_path, "ab");
        // Every record goes out in one fwrite and is flushed or closed right
        // after, so a stdio buffer only costs an allocation and a stat call.
        if (m_file != nullptr) std::setvbuf(m_file, nullptr, _IONBF, 0);
    }
    return m_file != nullptr;
}

void CCipherLog::CloseFile() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
}

void CCipherLog::RotateIfFull() {
    if (KxOpenFileLength(m_file) <= m_sizeLimit) return;
    CloseFile();
    KxLogClock clock = KxGetLogClock();
    KxLocalTime now = clock.localTime();
    CString backup;
    backup.Format("%s_%02d%02d_%u.bak", m_path.GetString(), now.hour, now.minute, clock.tickCount());
    KxRenameReplace(m_path, backup);  // on failure the writer goes on appending to the old file
    if (m_keepOpen) OpenIfClosed();
}

int CCipherLog::Write(const char* text) {
    try {
        CLockGuard guard(m_lock);
        if (!OpenIfClosed()) return 0;
        RotateIfFull();
        if (m_keepOpen && m_file == nullptr) return 0;

        char line[kLogLineBufferSize];
        size_t lineLength = KxStampLogLine(text, line);
        size_t n = (lineLength + 7) / 8 * 8;
        if (n == 0 || n > kMaxCipherLength) return 0;

        // The whole record is built in one buffer and goes out in one write.
        unsigned char record[kLengthFieldSize + kMaxCipherLength + kSeparatorLength] = {};
        for (size_t i = 0; i < kLengthFieldSize; ++i) record[i] = static_cast<unsigned char>(n >> (8 * i));
        unsigned char* body = record + kLengthFieldSize;
        std::memcpy(body, line, lineLength);
        m_cipher.Encrypt(body, n, CBlowfishCipher::ECB);
        std::memcpy(body + n, kSeparator, kSeparatorLength);

        if (!OpenIfClosed()) return 0;
        size_t recordLength = kLengthFieldSize + n + kSeparatorLength;
        bool written = std::fwrite(record, 1, recordLength, m_file) == recordLength;
        if (m_keepOpen) {
            written = std::fflush(m_file) == 0 && written;
        } else {
            written = std::fclose(m_file) == 0 && written;
            m_file = nullptr;
        }
        return written ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
