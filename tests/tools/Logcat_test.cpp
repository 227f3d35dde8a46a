/*
 * Runs the kestrix-logcat program as a child process on logs written here through CCipherLog, and
 * checks its exit status, output and error text. Each test has its own temporary folder, a clock
 * fixed at one moment and a log file in that folder, so Printed can give the exact lines to
 * expect. The tests tell three statuses apart: 0 for success, 1 when records were damaged or not
 * readable under the key, and 2 for wrong usage or a file that cannot be read. Follow mode runs
 * beside the test, which polls its output file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "logging/EncryptedLog.h"
#include "logging/LogPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kLogcat = KESTRIX_LOGCAT_PATH;
// Must match the time and the tick 7 that the fixture gives its fixed clock, since Printed puts it
// before each text.
const std::string kStamp = "2026-01-02 03:04:05(7), ";

class LogcatTest : public ::testing::Test {
protected:
    LogcatTest() : clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7), path(folder.Path() + "20260102.mrs") {
        log.Init(path.c_str(), 0);
    }

    RunResult Run(std::vector<std::string> args) { return RunToEnd(kLogcat, args, folder.Path()); }

    // The lines the tool prints for texts written here.
    static std::string Printed(const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& text : texts) out += kStamp + text + "\n";
        return out;
    }

    // Declaration order matters: path is built from folder, so folder must come first. Destruction
    // runs in reverse, so the log goes before the folder that holds its file.
    TempFolder folder;
    FixedLogClock clock;
    std::string path;
    CCipherLog log;
};

// Waits (generously) until the file holds want; returns what it holds.
std::string WaitForContent(const std::string& file, const std::string& want) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string now = ReadFileBytes(file);
    // Compares the whole content, so extra output also fails. On a timeout the last content is
    // returned rather than an error, and the caller's EXPECT_EQ then shows what differs.
    while (now != want && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        now = ReadFileBytes(file);
    }
    return now;
}

}  // namespace

TEST_F(LogcatTest, PrintsEveryRecordAcrossARotation) {
    std::vector<std::string> texts;
    // The backup's name follows from the fixed clock: 03:04 gives "0304" and the tick gives "7".
    const std::string backup = path + "_0304_7.bak";
    // Writes until the backup file appears, so the test does not depend on the size at which the
    // log rotates. The limit of 1000 records ends the loop if it never does.
    for (int i = 0; !FileExists(backup.c_str()); ++i) {
        // The number makes each text different, so a lost, repeated or reordered record shows in
        // the comparison; the padding makes the file grow quickly.
        texts.push_back("send |" + std::to_string(i) + "| " + std::string(2900, 'p'));
        ASSERT_EQ(log.Write(texts.back().c_str()), 1);
        ASSERT_LT(i, 1000) << "the log never rotated";
    }
    texts.push_back("after the rotation\r\n");
    ASSERT_EQ(log.Write(texts.back().c_str()), 1);
    texts.back() = "after the rotation";  // the record's own CR LF is not printed twice

    // The backup holds the older records, so it is named first to get the output in the order of
    // writing.
    RunResult r = Run({backup, path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Printed(texts));
    EXPECT_EQ(r.err, "");
}

TEST_F(LogcatTest, DamagedRecordIsReportedWithItsOffsetAndTheRestPrinted) {
    log.Write("first");
    // The file's size before a write is the offset at which the next record starts.
    const size_t second = ReadFileBytes(path).size();
    log.Write("second");
    log.Write("third");
    std::string bytes = ReadFileBytes(path);
    // Changes one byte at the start of the second record and leaves the file's length alone, so
    // the third record stays where it was and can still be found.
    bytes[second] = 13;
    WriteFileBytes(path, bytes);

    RunResult r = Run({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Printed({"first", "third"}));
    EXPECT_NE(r.err.find(path + ": damaged record at byte " + std::to_string(second) + ":"), std::string::npos)
        << r.err;
}

TEST_F(LogcatTest, KeyAndGrepSelectWhatIsPrinted) {
    // 11 is the length of "desk 12 key" without its terminator. The key is set before the first
    // write, so all three records are under it.
    ASSERT_EQ(log.SetKey(reinterpret_cast<const unsigned char*>("desk 12 key"), 11), 1);
    for (const char* text : {"order add 1", "heartbeat", "order cancel 1"}) log.Write(text);
    // The newline is not part of the 11-byte key; the runs with --key-file only pass if the tool
    // leaves it out.
    WriteFileBytes(folder.Path() + "key.txt", "desk 12 key\n");

    // Each option as --opt VALUE and as --opt=VALUE, before and after the file.
    for (const std::vector<std::string>& keyArgs :
         {std::vector<std::string>{"--key", "desk 12 key"}, {"--key-file", folder.Path() + "key.txt"},
          {"--key=desk 12 key"}, {path, "--key-file=" + folder.Path() + "key.txt"}}) {
        std::vector<std::string> args = keyArgs;
        args.insert(args.end(), {"--grep=order"});
        // The last case already starts with the file; adding it again would print its records
        // twice.
        if (keyArgs[0] != path) args.push_back(path);
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, Printed({"order add 1", "order cancel 1"}));
    }
    RunResult defaultKey = Run({"--grep", "order", path});
    EXPECT_EQ(defaultKey.out, "") << "the default key cannot read these records";
}

TEST_F(LogcatTest, RecordsThatAreNotTextUnderTheKeyAreReportedNotPrinted) {
    // Records from two keys in one file: under either key the other's are noise.
    log.Write("default key");
    const size_t second = ReadFileBytes(path).size();
    // Changing the key between two writes leaves one file with the first record under the default
    // key and the second under this one.
    ASSERT_EQ(log.SetKey(reinterpret_cast<const unsigned char*>("desk 12 key"), 11), 1);
    log.Write("desk key");

    RunResult r = Run({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Printed({"default key"}));
    EXPECT_NE(r.err.find(path + ": wrong key or damaged record at byte " + std::to_string(second)), std::string::npos)
        << r.err;

    // The same file under the other key turns the result round: now the record at byte 0 is the
    // unreadable one.
    RunResult other = Run({"--key", "desk 12 key", path});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, Printed({"desk key"})) << "no binary reaches the output";
    EXPECT_NE(other.err.find("wrong key or damaged record at byte 0"), std::string::npos) << other.err;
}

// A whole log under another key is the first few records with their
// offsets and then one count, not a line per record.
TEST_F(LogcatTest, AWrongKeyIsReportedForTheFirstRecordsThenAsACount) {
    constexpr int kRecords = 200;
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(log.Write(("record " + std::to_string(i)).c_str()), 1);
    const std::string other = folder.Path() + "other.mrs";
    CCipherLog otherLog;
    // This log keeps the default key, so "not the key" is wrong for both files.
    otherLog.Init(other.c_str(), 0);
    otherLog.Write("a record of the other file");

    RunResult r = Run({"--key", "not the key", path, other});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines;
    // Splits the error text at each newline; anything after the last newline would not be counted
    // as a line.
    for (size_t start = 0, end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.err.substr(start, end - start));
    // Three lines list records of the first file, the third also saying that the rest are counted;
    // the fourth gives the count, 200 - 3 = 197; the fifth is the other file's only record.
    ASSERT_EQ(lines.size(), 5u) << r.err;
    EXPECT_EQ(lines[0], "kestrix-logcat: " + path + ": wrong key or damaged record at byte 0");
    EXPECT_NE(lines[2].find("more such records are counted, not listed"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "kestrix-logcat: " + path + ": " + std::to_string(kRecords - 3) +
                            " more records that are not text under the key (wrong key or damaged)");
    EXPECT_EQ(lines[4], "kestrix-logcat: " + other + ": wrong key or damaged record at byte 0")
        << "each file is listed and counted on its own";
}

TEST_F(LogcatTest, FollowPrintsAppendedRecordsAndCarriesOnAfterARotation) {
    log.Write("before");
    const std::string out = folder.Path() + "follow.out";
    ChildProcess child(kLogcat, {"--follow", path}, out, folder.Path() + "follow.err");
    ASSERT_TRUE(child.Started());
    // Waiting for the first record before writing the next proves that "appended" was picked up by
    // following and not by the first read of the file.
    EXPECT_EQ(WaitForContent(out, Printed({"before"})), Printed({"before"}));

    log.Write("appended");
    EXPECT_EQ(WaitForContent(out, Printed({"before", "appended"})), Printed({"before", "appended"}));

    // The test does the rotation itself by renaming the file to a backup name. The next write then
    // has to create a new file at path, and the child has to move on to it without losing or
    // repeating a record.
    ASSERT_EQ(std::rename(path.c_str(), (path + "_0304_7.bak").c_str()), 0);
    log.Write("in the new file");
    const std::string all = Printed({"before", "appended", "in the new file"});
    EXPECT_EQ(WaitForContent(out, all), all);
    child.Stop();
}

TEST_F(LogcatTest, UsageAndFileErrors) {
    RunResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kestrix-logcat"), std::string::npos);
    RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 only matches at the very start, so this checks that the output begins
    // with the program's name.
    EXPECT_EQ(version.out.rfind("kestrix-logcat ", 0), 0u) << version.out;

    // Each case pairs arguments with a part of the expected error text. The key of 57 characters
    // is one over the limit of 56, and the newline after "--bogus" makes the match fail if the
    // value is printed too.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no log file given"},
        {{"--key"}, "--key needs a value"},
        {{"--key", std::string(57, 'k'), path}, "1 to 56 bytes"},
        {{"--bogus", path}, "unknown option --bogus"},
        {{"--bogus=secret", path}, "unknown option --bogus\n"},  // the value is not repeated
        {{path, "--grep"}, "--grep needs a value"},
        {{"--follow=yes", path}, "--follow takes no value"},
        {{folder.Path() + "missing.mrs"}, "cannot open"},
        {{folder.Path()}, "cannot "},  // a folder: opened or not, it cannot be read
    };
    for (const auto& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused command line or unreadable file must leave standard output empty, so that a
        // script reading it gets no partial result.
        EXPECT_EQ(r.out, "");
    }
}

// --json and --csv: every record's fields, the direction and server told from
// the text, the record's offset, and the quoting each format needs.
TEST_F(LogcatTest, JsonAndCsvGiveEachRecordTakenApart) {
    struct Written {
        const char* text;
        const char* direction;
        const char* server;
        const char* jsonText;  // as the JSON string holds it
        const char* csvText;   // as the CSV field holds it
    };
    // The samples cover what each format must quote. The CR LF at the end of a text is dropped,
    // but the one inside the second text is kept: as \r\n escapes in JSON, and as raw characters
    // within a quoted field in CSV. In the last text JSON puts a backslash before the quotes and
    // escapes the tab, while CSV doubles the quotes and keeps the tab.
    const Written written[] = {
        {"ITS|queryaccount|10|DEMO001|", "sent", "its", "ITS|queryaccount|10|DEMO001|", "ITS|queryaccount|10|DEMO001|"},
        {"queryaccount|155|1.00|\r\nimage|ACCT1|23|USD|\r\n", "received", "its",
         "queryaccount|155|1.00|\\r\\nimage|ACCT1|23|USD|", "\"queryaccount|155|1.00|\r\nimage|ACCT1|23|USD|\""},
        {"logout|39|0|\r\n", "received", "ssm", "logout|39|0|", "logout|39|0|"},
        {"a note, with \"quotes\"\tand a tab", "note", "", "a note, with \\\"quotes\\\"\\tand a tab",
         "\"a note, with \"\"quotes\"\"\tand a tab\""},
    };
    std::vector<size_t> offsets;
    for (const Written& w : written) {
        // Taken before the write, so it is where this record will start; for the first one it is
        // 0, as a missing file reads as empty.
        offsets.push_back(ReadFileBytes(path).size());
        ASSERT_EQ(log.Write(w.text), 1);
    }
    // The CSV output starts with a row of column names; the JSON output has no header, just one
    // object per line.
    std::string json, csv = "stamp,tick,direction,server,text,file,offset\n";
    for (size_t i = 0; i < std::size(written); ++i) {
        const Written& w = written[i];
        json += std::string("{\"stamp\":\"2026-01-02 03:04:05\",\"tick\":7,\"direction\":\"") + w.direction +
                "\",\"server\":\"" + w.server + "\",\"text\":\"" + w.jsonText + "\",\"file\":\"" + path +
                "\",\"offset\":" + std::to_string(offsets[i]) + "}\n";
        csv += std::string("2026-01-02 03:04:05,7,") + w.direction + "," + w.server + "," + w.csvText + "," + path +
               "," + std::to_string(offsets[i]) + "\n";
    }

    RunResult asJson = Run({"--json", path});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(asJson.out, json);
    RunResult asCsv = Run({"--csv", path});
    EXPECT_EQ(asCsv.status, 0) << asCsv.err;
    EXPECT_EQ(asCsv.out, csv);
    // Asking for both formats counts as wrong usage, hence status 2.
    RunResult both = Run({"--json", "--csv", path});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--json and --csv exclude each other"), std::string::npos) << both.err;
}
