/*
 * Checks what CPlainLog puts on disk by reading the file back and comparing bytes. The fixture
 * fixes the time and tick, so stamps and backup names are known beforehand, and opens the log in a
 * temporary folder with a 512000 byte limit. Some tests call Init again to change the path, the
 * limit or the last argument, then write and compare.
 */
#include "logging/PlainLog.h"

#include <gtest/gtest.h>

#include <string>

#include "logging/LogPaths.h"
#include "logging/LogStamp.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr KxLocalTime kTime{2026, 1, 2, 3, 4, 5, 0};
// Must agree with kTime and with the tick 7 the fixture gives its clock.
const std::string kStamp = "2026-01-02 03:04:05(7), ";

class PlainLogTest : public ::testing::Test {
protected:
    PlainLogTest() : clock(kTime, 7), path(folder.Path() + "20260102.txt") { log.Init(path.c_str(), 512000, 0); }

    // Declaration order matters: path is built from folder, and log is destroyed before the folder
    // and clock.
    TempFolder folder;
    FixedLogClock clock;
    std::string path;
    CPlainLog log;
};

}  // namespace

TEST_F(PlainLogTest, EveryLineFeedIsStoredAsCrLf) {
    const struct {
        const char* text;
        std::string stored;
    } cases[] = {
        {"plain", kStamp + "plain\r\n"},
        {"ends in CR LF\r\n", kStamp + "ends in CR LF\r\r\n\r\n"},
        {"two\nlines", kStamp + "two\r\nlines\r\n"},
        {"", kStamp + "\r\n"},
    };
    for (const auto& c : cases) {
        // The cases share one file, so only bytes past this length belong to the current case.
        const size_t before = ReadFileBytes(path).size();
        EXPECT_EQ(log.WriteLine(c.text), 1);
        EXPECT_EQ(ReadFileBytes(path).substr(before), c.stored) << c.text;
    }
}

TEST_F(PlainLogTest, RotatesAboveTheLimitIntoADatedBackup) {
    const std::string backup = folder.Path() + "20260102_20260102_0304_7.txt.bak";
    for (size_t size : {size_t{512000}, size_t{512001}}) {
        std::remove(backup.c_str());
        WriteFileBytes(path, std::string(size, 'o'));
        log.WriteLine("after");
        if (size == 512000) {
            EXPECT_FALSE(FileExists(backup.c_str()));
            // 512000 + 24 for the stamp + 7 for "after" and CR LF = 512031: nothing was moved
            // away.
            EXPECT_EQ(ReadFileBytes(path).size(), size + kStamp.size() + 7);
        } else {
            EXPECT_EQ(ReadFileBytes(backup).size(), size);
            EXPECT_EQ(ReadFileBytes(path), kStamp + "after\r\n");
        }
    }
}

TEST_F(PlainLogTest, SizeLimitIsRaisedToAtLeast1024) {
    ASSERT_EQ(log.Init(path.c_str(), 10, 0), 1);
    // 1024 bytes are not above the raised limit, so "kept" is appended, giving 1024 + 24 + 6 =
    // 1054; that exceeds it, and the next write rotates.
    WriteFileBytes(path, std::string(1024, 'o'));
    log.WriteLine("kept");
    EXPECT_EQ(ReadFileBytes(path).substr(0, 1024), std::string(1024, 'o'));
    log.WriteLine("rotated");
    EXPECT_EQ(ReadFileBytes(path), kStamp + "rotated\r\n");
}

TEST_F(PlainLogTest, LongLinesAreCutAndFormattingIsBounded) {
    std::string text(5000, 'L');
    log.WriteLine(text.c_str());
    // The cut counts the stamp but not the CR LF, which is added after it.
    EXPECT_EQ(ReadFileBytes(path), (kStamp + text).substr(0, kLogLineBufferSize - 1) + "\r\n");

    size_t before = ReadFileBytes(path).size();
    EXPECT_EQ(log.WriteFormat("port=%d %s", 7001, "NetThread() exit"), 1);
    EXPECT_EQ(ReadFileBytes(path).substr(before), kStamp + "port=7001 NetThread() exit\r\n");

    before = ReadFileBytes(path).size();
    // Here the text alone is cut, before the stamp is put in front.
    log.WriteFormat("%s", text.c_str());
    EXPECT_EQ(ReadFileBytes(path).substr(before),
              kStamp + std::string(CPlainLog::kFormatBufferSize - 1, 'L') + "\r\n");
}

TEST_F(PlainLogTest, RefusedInitAndUnopenableFilesAreHarmless) {
    EXPECT_EQ(log.Init(nullptr, 512000, 0), 0);
    EXPECT_EQ(log.Init("", 512000, 0), 0);
    EXPECT_EQ(log.GetPath(), path.c_str());
    std::string missing = folder.Path() + "no/such/folder.txt";
    ASSERT_EQ(log.Init(missing.c_str(), 512000, 1), 1);
    // The result is 1 although nothing was stored, so callers cannot detect a lost line by it.
    EXPECT_EQ(log.WriteLine("skipped"), 1);
    EXPECT_FALSE(FileExists(missing.c_str()));
}

TEST_F(PlainLogTest, KeptOpenFileIsFlushedWhenAsked) {
    ASSERT_EQ(log.Init(path.c_str(), 512000, 1), 1);
    log.SetFlush(1);
    log.WriteLine("visible at once");
    EXPECT_EQ(ReadFileBytes(path), kStamp + "visible at once\r\n");
}
