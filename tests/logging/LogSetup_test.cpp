#include "logging/LogSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Globals.h"
#include "logging/EncryptedLog.h"
#include "logging/EventLog.h"
#include "logging/LogPaths.h"
#include "logging/PlainLog.h"
#include "platform/PathRules.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

TEST(LogSetup, EngineSetUpCreatesTheDayFilesAndTargetsBothWriters) {
    TempFolder after;  // where the writers go once the test is done (removed last)
    TempFolder tree;
    FixedLogClock clock(KxLocalTime{2026, 3, 9, 14, 0, 0, 0}, 42);
    KxSetHostExecutablePath((tree.Path() + "Trader/bin/host").c_str());
    g_logFlag = 0;

    KxInitEngineLogs();
    const std::string base = tree.Path() + "Trader/log" + kPathSeparator + "20260309";
    EXPECT_EQ(CPlainLog::Global().GetPath().ToStdString(), base + ".txt");
    EXPECT_EQ(CCipherLog::Global().GetPath().ToStdString(), base + ".mrs");
    EXPECT_TRUE(std::filesystem::exists(base + ".txt")) << "made even while the plain log is off";
    EXPECT_EQ(ReadFileBytes(base + ".mrs"), "");

    KxLogEvent("first line");
    EXPECT_EQ(ReadFileBytes(base + ".txt"), "");
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(base + ".mrs")).lines,
              std::vector<std::string>{"2026-03-09 14:00:00(42), first line"});
    KxSetHostExecutablePath(nullptr);

    // The writers keep their day files open. Windows removes an open file
    // only when it is closed, and a folder only when it is empty: the writers
    // move on, and a line makes them close the tree's files before it goes.
    CPlainLog::Global().Init((after.Path() + "after.txt").c_str(), 512000, 0);
    CCipherLog::Global().Init((after.Path() + "after.mrs").c_str(), 0);
    KxLogEvent("moved on");
}
