/*
 * Checks the encrypted log by writing lines and reading the raw file back. A record is a 4-byte
 * length, the ciphertext of a stamped line padded to whole 8-byte blocks, and a 6-byte separator.
 * The fixture fixes the clock, so stamps, ciphertexts and the rotated file's name are known
 * beforehand. ReadLogBytes decrypts a stretch of bytes under one key and lists damaged places, so
 * a test that changes the key notes the file size first and reads each part separately.
 */
#include "logging/EncryptedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "logging/BlowfishCipher.h"
#include "logging/LogPaths.h"
#include "logging/LogStamp.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

namespace {

// 2026-01-02 03:04:05, tick 7: every stamp is "2026-01-02 03:04:05(7), " (24 characters).
constexpr KxLocalTime kTime{2026, 1, 2, 3, 4, 5, 0};
constexpr uint32_t kTick = 7;
const std::string kStamp = "2026-01-02 03:04:05(7), ";

// Gives each test its own log file under the built-in key, with the file not kept open between
// writes.
class CipherLogTest : public ::testing::Test {
protected:
    CipherLogTest() : clock(kTime, kTick), path(folder.Path() + "20260102.mrs") { log.Init(path.c_str(), 0); }

    // The folder is declared before path, which is built from it, and before log, so it outlives
    // the log that writes into it.
    TempFolder folder;
    FixedLogClock clock;
    std::string path;
    CCipherLog log;
};

// Reads four bytes as a little-endian number, highest byte first: 28 00 00 00 gives 40. The cast
// to unsigned char keeps a byte of 0x80 or more from being sign-extended over the others. The
// caller must make sure that at + 3 lies inside the string.
uint32_t LengthField(const std::string& bytes, size_t at) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return n;
}

}  // namespace

TEST_F(CipherLogTest, RecordHoldsLengthPaddedCiphertextAndSeparator) {
    const struct {
        size_t lineLength;
        uint32_t n;
    } cases[] = {{40, 40}, {41, 48}, {47, 48}, {48, 48}, {25, 32}};
    // lineLength includes the 24-character stamp. The length is rounded up to a multiple of 8: 41
    // becomes 48, while 40 stays 40 and gets no extra block.
    for (const auto& c : cases) {
        // The file grows with each case, so its old size marks where the new record starts.
        const size_t before = ReadFileBytes(path).size();
        std::string text(c.lineLength - kStamp.size(), 'x');
        ASSERT_EQ(log.Write(text.c_str()), 1);
        std::string bytes = ReadFileBytes(path).substr(before);
        ASSERT_EQ(bytes.size(), 4 + c.n + 6) << "line of " << c.lineLength;
        EXPECT_EQ(LengthField(bytes, 0), c.n);
        EXPECT_EQ(bytes.substr(4 + c.n), "|KAVR|");

        // Decrypting with a fresh schedule and cutting at the first zero gives the line back.
        CBlowfishCipher fresh;
        fresh.SetKey(reinterpret_cast<const unsigned char*>("MOLV_PYX"), 8);
        std::string body = bytes.substr(4, c.n);
        fresh.Decrypt(reinterpret_cast<unsigned char*>(body.data()), body.size());
        // A line of 40 has no padding; there the string's own terminator ends the text.
        EXPECT_EQ(std::string(body.c_str()), kStamp + text);
        EXPECT_EQ(body.find_first_not_of('\0', c.lineLength), std::string::npos) << "padding is zero bytes";
    }
}

TEST_F(CipherLogTest, BytesAreStoredVerbatimIncludingLineFeeds) {
    // Lines of every length from 25 to 120, with line feeds in the text: some
    // length fields and ciphertexts hold 0x0A, and none gets a byte before it.
    std::vector<std::string> texts;
    // Texts of 1 to 96 characters, line feed included, follow the 24-character stamp.
    for (size_t length = 1; length <= 96; ++length) texts.push_back(std::string(length - 1, 'a' + length % 26) + "\n");
    size_t expectedSize = 0;
    for (const std::string& text : texts) {
        ASSERT_EQ(log.Write(text.c_str()), 1);
        // Adding 7 and dividing rounds up to whole blocks: a line of 25 takes 32 bytes, and its
        // record 42.
        expectedSize += 4 + (kStamp.size() + text.size() + 7) / 8 * 8 + 6;
    }
    std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), expectedSize);
    // Without a 0x0A byte in the file, the next check would pass without proving anything.
    EXPECT_NE(bytes.find('\n'), std::string::npos) << "the fixture must hold 0x0A bytes";
    EXPECT_EQ(bytes.find("\r\n"), std::string::npos);

    ReadBack back = ReadLogBytes(bytes);
    EXPECT_TRUE(back.damageOffsets.empty());
    ASSERT_EQ(back.lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(back.lines[i], kStamp + texts[i]);
}

TEST_F(CipherLogTest, RotatesOnlyWhenLongerThanTheLimit) {
    // The name carries hour and minute, 03:04, and the tick, 7, of the fixed clock.
    const std::string backup = path + "_0304_7.bak";
    for (size_t size : {size_t{512000}, size_t{512001}}) {
        // Clears any earlier backup, so the checks below speak of this round alone.
        std::remove(backup.c_str());
        WriteFileBytes(path, std::string(size, 'o'));
        ASSERT_EQ(log.Write("after"), 1);
        std::string bytes = ReadFileBytes(path);
        if (size == 512000) {
            EXPECT_FALSE(FileExists(backup.c_str()));
            // The stamp and "after" make 29 characters, padded to 32, and the record is appended
            // to the old bytes.
            EXPECT_EQ(bytes.size(), size + 4 + 32 + 6);
        } else {
            EXPECT_EQ(ReadFileBytes(backup), std::string(size, 'o'));
            ReadBack back = ReadLogBytes(bytes);
            EXPECT_EQ(back.lines, std::vector<std::string>{kStamp + "after"});
            EXPECT_TRUE(back.damageOffsets.empty());
        }
    }
}

TEST_F(CipherLogTest, LongTextIsCutToTheLineBuffer) {
    std::string text(5000, 'L');
    ASSERT_EQ(log.Write(text.c_str()), 1);
    ReadBack back = ReadLogBytes(ReadFileBytes(path));
    ASSERT_EQ(back.lines.size(), 1u);
    // The stamp counts towards the limit, and one place in the buffer is left for the terminating
    // zero.
    EXPECT_EQ(back.lines[0], (kStamp + text).substr(0, kLogLineBufferSize - 1));
}

TEST_F(CipherLogTest, KeySettingChangesLaterRecordsOnly) {
    ASSERT_EQ(log.Write("old key"), 1);
    const std::string oldBytes = ReadFileBytes(path);
    EXPECT_EQ(log.SetKey(reinterpret_cast<const unsigned char*>("another key"), 11), 1);
    // 57 is one more than the 56 key bytes the cipher uses. "k" is far shorter than that, so the
    // length has to be checked before the key is read. These refusals must leave "another key" in
    // force, which the two later records show.
    for (int length : {0, 57}) EXPECT_EQ(log.SetKey(reinterpret_cast<const unsigned char*>("k"), length), 0);
    EXPECT_EQ(log.SetKey(nullptr, 8), 0);
    ASSERT_EQ(log.Write("new key"), 1);
    ASSERT_EQ(log.Write("new key again"), 1);

    std::string newBytes = ReadFileBytes(path).substr(oldBytes.size());
    EXPECT_EQ(ReadLogBytes(oldBytes).lines, std::vector<std::string>{kStamp + "old key"});
    EXPECT_EQ(ReadLogBytes(newBytes, "another key").lines,
              (std::vector<std::string>{kStamp + "new key", kStamp + "new key again"}));
}

// Each thread keeps the key schedule it last used: a key set from another
// thread, and a second log with its own key written in turn, must still
// give every record its own log's current key.
TEST_F(CipherLogTest, EveryRecordTakesItsLogsCurrentKeyWhateverThreadSetIt) {
    const std::string otherPath = folder.Path() + "other.mrs";
    CCipherLog other;
    other.Init(otherPath.c_str(), 0);
    ASSERT_EQ(other.SetKey(reinterpret_cast<const unsigned char*>("second key"), 10), 1);
    std::atomic<int> phase{0};
    std::thread writer([&] {
        log.Write("a1");
        other.Write("b1");
        log.Write("a2");
        // The two phases put the key change strictly between a2 and a3, while the writer thread
        // stays alive and still holds the schedules it used.
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        log.Write("a3");
        other.Write("b2");
    });
    while (phase.load() != 1) std::this_thread::yield();
    // The writer is waiting now, so this size splits the file exactly where the key changes.
    const size_t before = ReadFileBytes(path).size();
    ASSERT_EQ(log.SetKey(reinterpret_cast<const unsigned char*>("third key"), 9), 1);
    phase = 2;
    writer.join();

    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(ReadLogBytes(bytes.substr(0, before)).lines,
              (std::vector<std::string>{kStamp + "a1", kStamp + "a2"}));
    EXPECT_EQ(ReadLogBytes(bytes.substr(before), "third key").lines, std::vector<std::string>{kStamp + "a3"});
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(otherPath), "second key").lines,
              (std::vector<std::string>{kStamp + "b1", kStamp + "b2"}));
}

TEST_F(CipherLogTest, InitRefusesEmptyPathsAndUnopenableFilesAreNotWritten) {
    EXPECT_EQ(log.Init(nullptr, 0), 0);
    EXPECT_EQ(log.Init("", 0), 0);
    EXPECT_EQ(log.GetPath(), path.c_str()) << "a refused Init keeps the old path";

    // Init accepts this path because it does not need the file to open; the failure shows when
    // Write returns 0, with the file kept open or not.
    std::string missing = folder.Path() + "no/such/folder.mrs";
    for (int keepOpen : {0, 1}) {
        ASSERT_EQ(log.Init(missing.c_str(), keepOpen), 1);
        EXPECT_EQ(log.Write("lost"), 0);
    }
}

TEST_F(CipherLogTest, KeptOpenFileStillHoldsWholeRecordsAndFollowsANewPath) {
    ASSERT_EQ(log.Init(path.c_str(), 1), 1);
    ASSERT_EQ(log.Write("one"), 1);
    // The log still has the file open here, so the record must have reached the file by the time
    // Write returns, not wait in a buffer.
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(path)).lines, std::vector<std::string>{kStamp + "one"});
    std::string second = folder.Path() + "second.mrs";
    ASSERT_EQ(log.Init(second.c_str(), 1), 1);
    ASSERT_EQ(log.Write("two"), 1);
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(second)).lines, std::vector<std::string>{kStamp + "two"});
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(path)).lines.size(), 1u);
}

TEST_F(CipherLogTest, WritesFromManyThreadsLeaveEveryRecordWhole) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The dots give each thread its own record length, from none to 91 extra
                // characters, so that overlapping writes would show up as damage.
                std::string text =
                    "thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(t * 13, '.');
                log.Write(text.c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    ReadBack back = ReadLogBytes(ReadFileBytes(path));
    EXPECT_TRUE(back.damageOffsets.empty());
    ASSERT_EQ(back.lines.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : back.lines) {
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + kStamp.size(), "thread %d line %d", &t, &i), 2) << line;
        // Threads may interleave freely, but each one's numbers must run 0, 1, 2 without a gap or
        // a repeat.
        EXPECT_EQ(i, next[static_cast<size_t>(t)]++) << "each thread's lines stay in its order";
    }
}
