/*
 * Checks how one logged event reaches the plain log and the encrypted log. Both writers, the plain
 * log's switch and the encrypted log's key belong to the whole process, so the fixture redirects
 * the writers before each test and restores the switch and key afterwards. The tests log through
 * the event calls and then compare both files with the exact lines expected.
 */
#include "logging/EventLog.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Globals.h"
#include "kestrix/Kestrix.h"
#include "logging/EncryptedLog.h"
#include "logging/PlainLog.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kStamp = "2026-01-02 03:04:05(7), ";

// Points the process-wide writers into a temporary folder for one test.
class EventLogTest : public ::testing::Test {
protected:
    EventLogTest()
        : clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7),
          plainPath(folder.Path() + "day.txt"),
          cipherPath(folder.Path() + "day.mrs") {
        CPlainLog::Global().Init(plainPath.c_str(), 512000, 0);
        CCipherLog::Global().Init(cipherPath.c_str(), 0);
    }
    // A key left over from one test would make the next one's records unreadable under the default
    // key.
    ~EventLogTest() override {
        g_logFlag = 0;
        CKestrix::SetLogKey(CCipherLog::kDefaultKey, 8);
    }

    TempFolder folder;
    FixedLogClock clock;
    std::string plainPath;
    std::string cipherPath;
};

}  // namespace

TEST_F(EventLogTest, PlainLogOnlyWhileTheSwitchIsOn) {
    g_logFlag = 0;
    KxLogEvent("switch off");
    g_logFlag = 1;
    KxLogEvent("switch on");
    // The first text goes to the plain log and the second to the encrypted one.
    KxLogEventSplit("port=7001 NetThread() exit", "NetThread() exit");

    // Plain lines end in a carriage return and line feed; the encrypted lines below carry no line
    // ending.
    EXPECT_EQ(ReadFileBytes(plainPath), kStamp + "switch on\r\n" + kStamp + "port=7001 NetThread() exit\r\n");
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(cipherPath)).lines,
              (std::vector<std::string>{kStamp + "switch off", kStamp + "switch on", kStamp + "NetThread() exit"}));
}

TEST_F(EventLogTest, HostSetsTheEncryptedLogKey) {
    EXPECT_EQ(CKestrix::SetLogKey("", 0), 0);
    EXPECT_EQ(CKestrix::SetLogKey(nullptr, 8), 0);
    EXPECT_EQ(CKestrix::SetLogKey(std::string(57, 'k').c_str(), 57), 0);
    ASSERT_EQ(CKestrix::SetLogKey("desk 12 key", 11), 1);
    KxLogEvent("under the host's key");
    // Nothing was logged before the key was set, so the whole file reads under this one key.
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(cipherPath), "desk 12 key").lines,
              std::vector<std::string>{kStamp + "under the host's key"});
}

// What the callback does (a received item queued, a request sent) comes after
// the line in both logs, whatever it logs itself; the line is in the files
// when the call returns.
TEST_F(EventLogTest, ALineLoggedAroundAnActionHasItsPlaceBeforeTheAction) {
    g_logFlag = 1;
    // The callback captures nothing and reaches this through its context pointer; the field just
    // receives a mark that it ran.
    struct Seen {
        std::string cipherAtCallback;
    } seen;
    KxLogEventThen(
        "reply",
        [](void* context) {
            // Logging from inside the action must neither hang nor get ahead of "reply".
            KxLogEvent("logged by the action");
            static_cast<Seen*>(context)->cipherAtCallback = "called";
        },
        &seen);
    EXPECT_EQ(seen.cipherAtCallback, "called");
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(cipherPath)).lines,
              (std::vector<std::string>{kStamp + "reply", kStamp + "logged by the action"}));
    EXPECT_EQ(ReadFileBytes(plainPath), kStamp + "reply\r\n" + kStamp + "logged by the action\r\n");

    KxSetEventLogging(false);
    bool called = false;
    KxLogEventThen("not logged", [](void* context) { *static_cast<bool*>(context) = true; }, &called);
    // The fixture does not restore this setting, so it is turned on again before the checks.
    KxSetEventLogging(true);
    EXPECT_TRUE(called) << "the action runs with logging off too";
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(cipherPath)).lines.size(), 2u);
}
