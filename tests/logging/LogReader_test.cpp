/*
 * Checks that the log reader returns intact records, reports damage at the offset where the broken
 * record starts, and picks up again at the next good one. The input is a real log made by the
 * encrypted writer, which each damage case alters in a copy. Reading it whole through ReadLogBytes
 * must agree with feeding a CLogReader byte by byte and then calling Finish.
 */
#include "logging/LogReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logging/EncryptedLog.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

namespace {

// Must match the clock set in MakeThreeRecords: its date and time, then the tick 7 in brackets.
const std::string kStamp = "2026-01-02 03:04:05(7), ";

// Three records written by the encrypted writer: "first", "second (longer)", "third".
struct ThreeRecords {
    std::string bytes;
    size_t second = 0;  // offset of the second record
    size_t third = 0;   // offset of the third record
};

// The file's size after a write is the offset where the next record starts, which relies on Write
// having put its bytes in the file by the time it returns.
ThreeRecords MakeThreeRecords() {
    TempFolder folder;
    FixedLogClock clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7);
    std::string path = folder.Path() + "log.mrs";
    CCipherLog log;
    log.Init(path.c_str(), 0);
    ThreeRecords r;
    log.Write("first");
    r.second = ReadFileBytes(path).size();
    log.Write("second (longer)");
    r.third = ReadFileBytes(path).size();
    log.Write("third");
    r.bytes = ReadFileBytes(path);
    return r;
}

}  // namespace

TEST(LogReader, DamageIsReportedAtItsOffsetAndReadingResumes) {
    const ThreeRecords r = MakeThreeRecords();
    const std::string first = kStamp + "first", second = kStamp + "second (longer)", third = kStamp + "third";
    // A record ends with its separator, so breaking the byte at third - 1 loses the second record
    // and is reported at second. Setting the third's first two length bytes to 0 and 0x10 claims
    // at least 4096 bytes, more than the file holds.
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;
        std::vector<std::string> lines;
        std::vector<uint64_t> damageAt;
    } cases[] = {
        {"untouched", [](std::string b) { return b; }, {first, second, third}, {}},
        {"length not a multiple of 8", [&](std::string b) { return b[r.second] = 13, b; }, {first, third}, {r.second}},
        {"zero length", [&](std::string b) { return b[r.second] = 0, b; }, {first, third}, {r.second}},
        {"separator broken", [&](std::string b) { return b[r.third - 1] = '#', b; }, {first, third}, {r.second}},
        {"garbage between records",
         [&](std::string b) { return b.insert(r.third, "junk!"), b; },
         {first, second, third},
         {r.third}},
        {"length past the end of the file",
         [&](std::string b) { return b[r.third] = 0, b[r.third + 1] = 0x10, b; },
         {first, second},
         {r.third}},
        {"last record cut short", [](std::string b) { return b.resize(b.size() - 3), b; }, {first, second}, {r.third}},
        {"length field cut short", [&](std::string b) { return b.resize(r.third + 2), b; }, {first, second}, {r.third}},
    };
    for (const auto& c : cases) {
        ReadBack back = ReadLogBytes(c.damage(r.bytes));
        EXPECT_EQ(back.lines, c.lines) << c.what;
        EXPECT_EQ(back.damageOffsets, c.damageAt) << c.what;
    }
}

TEST(LogReader, BytesArrivingPieceByPieceGiveTheSameRecords) {
    ThreeRecords r = MakeThreeRecords();
    std::string damaged = r.bytes;
    damaged[r.second] = 13;
    damaged += r.bytes;  // a second copy after the damage, as an appended log would be
    ReadBack whole = ReadLogBytes(damaged);
    // The damaged copy yields two records, first and third, and the intact copy three.
    ASSERT_EQ(whole.lines.size(), 5u);

    CBlowfishCipher cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>("MOLV_PYX"), 8);
    ReadBack pieces;
    CLogReader reader(cipher);
    for (char byte : damaged) {
        // The view points at the loop's own variable, so the reader must keep any byte it still
        // needs before Feed returns.
        reader.Feed(std::string_view(&byte, 1), pieces);
    }
    EXPECT_EQ(pieces.lines, whole.lines) << "whole records are reported before the end is known";
    reader.Finish(pieces);
    EXPECT_EQ(pieces.lines, whole.lines);
    EXPECT_EQ(pieces.recordOffsets, whole.recordOffsets);
    EXPECT_EQ(pieces.damageOffsets, whole.damageOffsets);
    EXPECT_TRUE(reader.DamageFound());
    // The offset counts the bytes skipped as damage too, not just those in good records.
    EXPECT_EQ(reader.Offset(), damaged.size());
}

TEST(LogReader, EmptyLogHasNoRecordsAndNoDamage) {
    // Input that stops before a record begins is a clean end, unlike one that stops inside a
    // length field.
    ReadBack back = ReadLogBytes("");
    EXPECT_TRUE(back.lines.empty());
    EXPECT_TRUE(back.damageOffsets.empty());
}
