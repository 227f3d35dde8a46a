// The writers' bytes against the record-by-record algorithm they replace:
// the same texts under the same clock, written by both, give the same files
// (live and rotated, names included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "logging/BlowfishCipher.h"
#include "logging/EncryptedLog.h"
#include "logging/LogStamp.h"
#include "logging/PlainLog.h"
#include "platform/FileSystem.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr long kLimit = 512000;

long Length(FILE* f) {
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    return std::ftell(f);
}

// The encrypted writer as it was: open, rotate when longer than the limit,
// stamp, pad, encrypt, one fwrite, close.
void OldCipherWrite(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "ab");
    if (Length(f) > kLimit) {
        std::fclose(f);
        KxLogClock clock = KxGetLogClock();
        KxLocalTime now = clock.localTime();
        char backup[512];
        std::snprintf(backup, sizeof backup, "%s_%02d%02d_%u.bak", path.c_str(), now.hour, now.minute,
                      clock.tickCount());
        std::rename(path.c_str(), backup);
        f = std::fopen(path.c_str(), "ab");
    }
    char line[kLogLineBufferSize];
    size_t length = KxStampLogLine(text, line);
    size_t n = (length + 7) / 8 * 8;
    std::vector<unsigned char> record(4 + n + 6, 0);
    for (size_t i = 0; i < 4; ++i) record[i] = static_cast<unsigned char>(n >> (8 * i));
    std::memcpy(record.data() + 4, line, length);
    CBlowfishCipher cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>("MOLV_PYX"), 8);
    cipher.Encrypt(record.data() + 4, n, CBlowfishCipher::ECB);
    std::memcpy(record.data() + 4 + n, "|KAVR|", 6);
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
}

// The plain writer as it was: stamp, open, rotate into a dated backup and
// start the file anew, every LF stored as CR LF, close.
void OldPlainWrite(const std::string& path, const char* text) {
    char line[kLogLineBufferSize];
    size_t length = KxStampLogLine(text, line);
    FILE* f = std::fopen(path.c_str(), "ab");
    if (Length(f) > kLimit) {
        std::fclose(f);
        KxLogClock clock = KxGetLogClock();
        KxLocalTime now = clock.localTime();
        CString drive, folder, name, extension;
        KxSplitPath(path.c_str(), drive, folder, name, extension);
        char backup[512];
        std::snprintf(backup, sizeof backup, "%s%s%s_%d%02d%02d_%02d%02d_%u%s.bak", drive.GetString(),
                      folder.GetString(), name.GetString(), now.year, now.month, now.day, now.hour, now.minute,
                      clock.tickCount(), extension.GetString());
        bool renamed = std::rename(path.c_str(), backup) == 0;
        f = std::fopen(path.c_str(), renamed ? "wb" : "ab");
    }
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == '\n') out += '\r';
        out += line[i];
    }
    out += "\r\n";
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// Texts of every padding, line feeds, an empty one and one cut to the buffer.
std::vector<std::string> Texts() {
    std::vector<std::string> texts = {"", "\r\n", "two\nlines\n", std::string(5000, 'L')};
    for (size_t length = 1; length <= 40; ++length) texts.push_back(std::string(length, 'a' + length % 26));
    texts.push_back("send: 10|orderadd|21|***|6|ACC001|11|HSI2612|12|1|13|25000|");
    return texts;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void ExpectSameFolders(const std::string& oldFolder, const std::string& newFolder) {
    std::vector<std::string> names = FolderNames(oldFolder);
    ASSERT_EQ(FolderNames(newFolder), names);
    ASSERT_EQ(names.size(), 4u) << "the fixture must rotate both logs once";
    for (const std::string& name : names)
        EXPECT_TRUE(ReadFileBytes(oldFolder + name) == ReadFileBytes(newFolder + name)) << name << " differs";
}

}  // namespace

// Rotation falls on the same record: each file starts just below the limit,
// so the batch of texts crosses it.
TEST(WriterBytes, EncryptedAndPlainFilesMatchTheRecordByRecordWriter) {
    TempFolder oldFolder, newFolder;
    for (const char* name : {"20260102.mrs", "20260102.txt"}) {
        WriteFileBytes(oldFolder.Path() + name, std::string(kLimit - 600, 'o'));
        WriteFileBytes(newFolder.Path() + name, std::string(kLimit - 600, 'o'));
    }
    CCipherLog cipherLog;
    CPlainLog plainLog;
    for (int keepOpen : {0, 1}) {
        FixedLogClock clock(KxLocalTime{2026, 1, 2, 3, 4 + keepOpen, 5, 0}, 7 + keepOpen);
        cipherLog.Init((newFolder.Path() + "20260102.mrs").c_str(), keepOpen);
        plainLog.Init((newFolder.Path() + "20260102.txt").c_str(), kLimit, keepOpen);
        for (const std::string& text : Texts()) {
            OldCipherWrite(oldFolder.Path() + "20260102.mrs", text.c_str());
            OldPlainWrite(oldFolder.Path() + "20260102.txt", text.c_str());
            ASSERT_EQ(cipherLog.Write(text.c_str()), 1);
            plainLog.WriteLine(text.c_str());
        }
    }
    ExpectSameFolders(oldFolder.Path(), newFolder.Path());
}
