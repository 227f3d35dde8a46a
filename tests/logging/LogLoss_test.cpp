// When the logs cannot be written: an unmakeable folder, a full file system,
// a file size limit. The loss is said once per cause and kept in the state
// the host can ask for; the writer never kills the host and trading goes on.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "logging/EncryptedLog.h"
#include "logging/LogHealth.h"
#include "logging/LogPaths.h"
#include "logging/LogSetup.h"
#include "logging/PlainLog.h"
#include "platform/Clock.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogRecords.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace {

// Counts what the observer is told; health and the folder setting are reset around each test.
class LogLossTest : public ::testing::Test {
protected:
    LogLossTest() : clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7) {
        KxResetLogHealth();
        KxSetLogFailureObserver(&LogLossTest::Observe, this);
    }
    ~LogLossTest() override {
        KxSetLogFailureObserver(nullptr, nullptr);
        KxResetLogHealth();
        CKestrix::SetLogFolder(nullptr);
        ::unsetenv(kLogFolderVariable);
    }
    static void Observe(const char* text, void* context) {
        static_cast<LogLossTest*>(context)->reports.emplace_back(text);
    }
    // A folder path that cannot be made: its parent is a regular file.
    std::string Unmakeable() {
        WriteFileBytes(folder.Path() + "plain-file", "x");
        return folder.Path() + "plain-file/log";
    }

    FixedLogClock clock;
    TempFolder folder;
    std::vector<std::string> reports;
};

// Writes records of about 100 bytes until one is refused (at most limit of
// them); the number written.
int WriteUntilRefused(CCipherLog& log, int limit) {
    std::string text(70, 'r');
    for (int i = 0; i < limit; ++i)
        if (log.Write(text.c_str()) != 1) return i;
    return limit;
}

// Runs body in a child process (a file size limit and its signal stay out of
// the test program): "exit N" with body's result, or the signal that ended it.
std::string ExitOfChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    if (child < 0) return "no child";
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

// A writer no engine pointed at a file (a C call failing before the first
// engine is made logs its reason): the record goes nowhere, and no failure is
// reported, as no log lost it.
TEST_F(LogLossTest, AWriterWithoutAFileReportsNoFailure) {
    CCipherLog cipher;
    CPlainLog plain;
    EXPECT_EQ(cipher.Write("before any engine"), 0);
    plain.WriteLine("before any engine");
    const KxLogHealthState state = KxGetLogHealth();
    EXPECT_TRUE(state.lastFailure.IsEmpty()) << state.lastFailure.GetString();
    EXPECT_EQ(state.lostRecords, 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// A log folder below a folder this process may not make (in /sys, where
// mkdir is refused even to root): the report says why that folder could not
// be made, not that the folders below it have no parent.
TEST_F(LogLossTest, AFolderThatCannotBeMadeIsReportedWithTheRealReason) {
    const std::string blocked = "/sys/kestrix-log-test-" + std::to_string(::getpid());
    if (::mkdir(blocked.c_str(), 0700) == 0) {
        ::rmdir(blocked.c_str());
        GTEST_SKIP() << "this system lets a folder be made in /sys";
    }
    const std::string why = std::strerror(errno);
    ASSERT_NE(errno, ENOENT);
    ASSERT_EQ(CKestrix::SetLogFolder((blocked + "/deeper/log").c_str()), 1);
    { CKestrix engine; }
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("cannot make the log folder for " + blocked + "/deeper/log/: " + why),
              std::string::npos)
        << reports[0];
}

TEST_F(LogLossTest, EachCauseIsSaidOnceAndTheStateKeepsCountingLosses) {
    CCipherLog log;
    log.Init((folder.Path() + "no/such/folder/20260102.mrs").c_str(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log.Write("lost"), 0);
    ASSERT_EQ(reports.size(), 1u) << "one report for one cause";
    EXPECT_NE(reports[0].find("encrypted log: cannot open " + folder.Path() + "no/such/folder/20260102.mrs"),
              std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("No such file or directory"), std::string::npos) << reports[0];

    CPlainLog plain;
    plain.Init((folder.Path() + "no/such/folder/20260102.txt").c_str(), 512000, 0);
    plain.WriteLine("lost too");
    EXPECT_EQ(reports.size(), 2u) << "the plain log's failure is its own";

    CKestrixLogState state;
    EXPECT_EQ(CKestrix::GetLogState(state), 0);
    EXPECT_EQ(state.lostRecords, 4u);
    EXPECT_EQ(state.lastFailure.ToStdString(), reports.back());
}

TEST_F(LogLossTest, AFolderThatCannotBeMadeIsReportedAndTradingGoesOn) {
    const std::string bad = Unmakeable();
    ASSERT_EQ(CKestrix::SetLogFolder(bad.c_str()), 1);
    CKestrix engine;
    CKestrixLogState state;
    EXPECT_EQ(CKestrix::GetLogState(state), 0) << "known as soon as the engine is built";
    EXPECT_EQ(state.folder.ToStdString(), bad + "/");
    EXPECT_EQ(state.encryptedPath.ToStdString(), bad + "/20260102.mrs");
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("cannot make the log folder for " + bad + "/: Not a directory"), std::string::npos)
        << reports[0];

    ASSERT_EQ(engine.Start(0), 1);
    LoopbackServer ssm, its;
    ASSERT_EQ(CKestrixInternals::Ssm(engine).Connect("127.0.0.1", ssm.Port()), 0);
    ASSERT_EQ(CKestrixInternals::Its(engine).Connect("127.0.0.1", its.Port()), 0);
    ASSERT_TRUE(ssm.WaitForClient());
    ASSERT_TRUE(its.WaitForClient());
    for (int i = 0; i < 500 && !(engine.GetSSMStatu() == 2 && engine.GetITSStatu() == 2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CAction_Verify verify;
    verify.m_sessionId = "S1";
    verify.m_userId = "U1";
    EXPECT_EQ(engine.DoAction(verify), 1);
    EXPECT_TRUE(ssm.WaitForReceived(1)) << "the request goes out with no log";
    CKestrix::GetLogState(state);
    EXPECT_GE(state.lostRecords, 1u);
    engine.StopNet();
    engine.Stop();
}

// The logs are the process's, the hooks each engine's: every engine with a
// hook hears of each cause once, whichever thread was writing, and trades on.
// The logs failed as the engine was built, before it had a hook: the hook
// registered later hears that failure once, and the state says it too.
TEST_F(LogLossTest, AHookSetAfterAFailureHearsItOnce) {
    ASSERT_EQ(CKestrix::SetLogFolder(Unmakeable().c_str()), 1);
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    CKestrixLogState state;
    ASSERT_EQ(CKestrix::GetLogState(state), 0);
    kxtest::EventRecorder recorder;
    recorder.Attach(engine);
    ASSERT_TRUE(recorder.WaitForKind(kKxEventLogFailure, 5000)) << "the hook never heard of the failure";
    recorder.Attach(engine);  // registered again: not told again
    KxSleep(200);
    int told = 0;
    for (const kxtest::SeenEvent& seen : recorder.OfKind(kKxEventLogFailure))
        told += seen.text == state.lastFailure.ToStdString();
    EXPECT_EQ(told, 1) << state.lastFailure.GetString();
    engine.SetEventHook(nullptr, nullptr);
}

TEST_F(LogLossTest, EveryEngineWithAHookIsToldOncePerCauseAndTradingGoesOn) {
    struct Trader {
        CKestrix engine;
        kxtest::EventRecorder recorder;
        LoopbackServer ssm, its;
    };
    Trader traders[2];
    CKestrix silent;  // no hook: told nothing, and nothing breaks
    for (Trader& t : traders) {
        t.recorder.Attach(t.engine);
        ASSERT_EQ(t.engine.Start(0), 1);
        ASSERT_EQ(CKestrixInternals::Ssm(t.engine).Connect("127.0.0.1", t.ssm.Port()), 0);
        ASSERT_EQ(CKestrixInternals::Its(t.engine).Connect("127.0.0.1", t.its.Port()), 0);
        ASSERT_TRUE(t.ssm.WaitForClient());
        ASSERT_TRUE(t.its.WaitForClient());
        // A request goes out only with both servers online.
        for (int i = 0; i < 500 && !(t.engine.GetSSMStatu() == 2 && t.engine.GetITSStatu() == 2); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(t.engine.GetSSMStatu(), 2);
        ASSERT_EQ(t.engine.GetITSStatu(), 2);
    }
    ASSERT_EQ(silent.Start(0), 1);

    ASSERT_EQ(CKestrix::SetLogFolder(Unmakeable().c_str()), 1);  // this thread finds the folder missing
    // The engines' own threads and this one write (and lose) records.
    for (int round = 0; round < 3; ++round) {
        for (Trader& t : traders) {
            CAction_Verify verify;
            verify.m_sessionId = "S1";
            verify.m_userId = "U1";
            EXPECT_EQ(t.engine.DoAction(verify), 1) << "trading goes on";
            t.ssm.Send("alpha|" + std::to_string(round) + "|\r\n");
        }
    }
    for (Trader& t : traders) {
        EXPECT_TRUE(t.ssm.WaitForReceived(1)) << "the requests went out";
        ASSERT_TRUE(t.recorder.WaitFor([](const KxEvent& e) {
            return e.kind == kKxEventLogFailure;
        }));
    }
    KxSleep(300);  // time for any repeat to arrive
    const KxLogHealthState health = KxGetLogHealth();
    EXPECT_GE(health.lostRecords, 6u);
    std::vector<std::string> first;
    for (Trader& t : traders) {
        std::vector<std::string> texts;
        for (const kxtest::SeenEvent& seen : t.recorder.OfKind(kKxEventLogFailure)) texts.push_back(seen.text);
        std::vector<std::string> distinct = texts;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(distinct.size(), texts.size()) << "a cause is told once";
        const auto names = [&](const std::string& what) {
            return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                return text.find(what) != std::string::npos;
            });
        };
        EXPECT_TRUE(names("encrypted log: cannot make the log folder for")) << ::testing::PrintToString(texts);
        EXPECT_TRUE(names("encrypted log: cannot open")) << ::testing::PrintToString(texts);
        if (first.empty()) {
            first = distinct;
        } else {
            EXPECT_EQ(distinct, first) << "every engine hears the same";
        }
        t.engine.StopNet();
        t.engine.Stop();
    }
    silent.Stop();
}

TEST_F(LogLossTest, TheFolderSettingWinsOverTheEnvironmentAndBothOverTheDefault) {
    KxSetHostExecutablePath((folder.Path() + "Trader/bin/host").c_str());
    const struct {
        const char* setting;
        const char* environment;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, folder.Path() + "Trader/log/"},
        {nullptr, "from-env", "from-env/"},
        {"set/by/host/", "from-env", "set/by/host/"},
        {"", nullptr, folder.Path() + "Trader/log/"},
    };
    for (const auto& c : cases) {
        std::string setting = c.setting != nullptr && *c.setting != '\0' ? folder.Path() + c.setting : "";
        std::string environment = c.environment != nullptr ? folder.Path() + c.environment : "";
        std::string expected = c.expected.rfind(folder.Path(), 0) == 0 ? c.expected : folder.Path() + c.expected;
        CKestrix::SetLogFolder(c.setting != nullptr ? setting.c_str() : nullptr);
        if (c.environment != nullptr) {
            ::setenv(kLogFolderVariable, environment.c_str(), 1);
        } else {
            ::unsetenv(kLogFolderVariable);
        }
        KxInitEngineLogs();
        EXPECT_EQ(KxLogFolder().ToStdString(), expected);
        EXPECT_EQ(CCipherLog::Global().GetPath().ToStdString(), expected + "20260102.mrs");
        EXPECT_EQ(CPlainLog::Global().GetPath().ToStdString(), expected + "20260102.txt");
        EXPECT_TRUE(std::filesystem::exists(expected + "20260102.mrs")) << "the folder is made, parents too";
    }
    KxSetHostExecutablePath(nullptr);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// The process's file size limit below the rotation size: the writes that
// would pass it are refused and reported, and the process is not killed
// (a child process: the limit and the signal stay out of the test program).
TEST_F(LogLossTest, AFileSizeLimitRefusesWritesInsteadOfKillingTheProcess) {
    const std::string path = folder.Path() + "20260102.mrs";
    constexpr rlim_t kLimit = 20000;
    EXPECT_EQ(ExitOfChild([&] {
        struct rlimit limit = {kLimit, kLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        CCipherLog log;
        log.Init(path.c_str(), 0);
        int written = WriteUntilRefused(log, 1000);
        bool refusedAgain = WriteUntilRefused(log, 1) == 0;
        KxLogHealthState state = KxGetLogHealth();
        bool said = state.lastFailure.Find("file size limit") >= 0 && state.lostRecords == 2;
        return written > 100 && written < 1000 && refusedAgain && said ? 0 : 1;
    }), "exit 0");
    std::string bytes = ReadFileBytes(path);
    EXPECT_LE(bytes.size(), kLimit);
    EXPECT_TRUE(ReadLogBytes(bytes).damageOffsets.empty()) << "only whole records went in";
}

// The limit lowered to the file's length right after a write, when no look
// at the limit is due: the next record is refused and reported as with a
// limit set before the start, and the process is not killed, neither by the
// log nor by the report on a standard error that is a file already past the
// limit. Each round raises it again, so the writer goes on between rounds (a
// child process, as above).
TEST_F(LogLossTest, AFileSizeLimitLoweredWhileWritingRefusesInsteadOfKillingTheProcess) {
    const std::string path = folder.Path() + "20260102.mrs";
    constexpr int kRounds = 20;
    EXPECT_EQ(ExitOfChild([&] {
        std::FILE* standardError = std::freopen((folder.Path() + "stderr.txt").c_str(), "w", stderr);
        if (standardError == nullptr) return 6;
        std::setvbuf(standardError, nullptr, _IONBF, 0);  // as standard error is
        std::fputs(std::string(65536, 'e').c_str(), standardError);
        std::fflush(standardError);
        CCipherLog log;
        log.Init(path.c_str(), 0);
        int refused = 0;
        int resumed = 0;
        for (int round = 0; round < kRounds; ++round) {
            resumed += log.Write("below the limit");
            struct stat file {};
            if (::stat(path.c_str(), &file) != 0) return 3;
            struct rlimit limit = {static_cast<rlim_t>(file.st_size), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
            if (log.Write("past the limit") == 0) ++refused;
            limit.rlim_cur = RLIM_INFINITY;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 5;
        }
        KxLogHealthState state = KxGetLogHealth();
        bool said = state.lastFailure.Find("file size limit") >= 0 && state.lostRecords == kRounds;
        return refused == kRounds && resumed == kRounds && said ? 0 : 1;
    }), "exit 0");
    const ReadBack read = ReadLogBytes(ReadFileBytes(path));
    EXPECT_TRUE(read.damageOffsets.empty()) << "only whole records went in";
    EXPECT_EQ(read.lines.size(), static_cast<size_t>(kRounds));
}

// A full file system: a small tmpfs when this process may mount one, else
// the same loss made by a file size limit in a child.
TEST_F(LogLossTest, AFullFileSystemLosesRecordsWithAReportAndWritingResumesWhenThereIsRoom) {
    const std::string mountPoint = folder.Path() + "small/";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here; the file size limit test covers the loss";
    CCipherLog log;
    log.Init((mountPoint + "20260102.mrs").c_str(), 0);
    int written = WriteUntilRefused(log, 100000);
    EXPECT_GT(written, 100);
    EXPECT_LT(written, 100000);
    EXPECT_EQ(log.Write("no room"), 0);
    KxLogHealthState state = KxGetLogHealth();
    EXPECT_NE(state.lastFailure.Find("cannot write to"), -1) << state.lastFailure.GetString();
    EXPECT_NE(state.lastFailure.Find("No space left on device"), -1) << state.lastFailure.GetString();
    EXPECT_EQ(reports.size(), 1u);

    std::filesystem::remove(mountPoint + "20260102.mrs");
    EXPECT_EQ(log.Write("room again"), 1);
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(mountPoint + "20260102.mrs")).lines,
              std::vector<std::string>{"2026-01-02 03:04:05(7), room again"});
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}
