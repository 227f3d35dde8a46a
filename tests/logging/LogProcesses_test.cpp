// Logs written by processes that die or share the folder: what a Write
// acknowledged survives a kill -9, and two processes rotating the same day's
// files lose nothing and report no failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "logging/EncryptedLog.h"
#include "logging/LogHealth.h"
#include "logging/PlainLog.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogFolderScan.h"
#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kStamp = "2026-01-02 03:04:05(7), ";

std::string Text(int writer, int i) { return "writer " + std::to_string(writer) + " record " + std::to_string(i); }

// Runs body in a child process, which ends with body's result as its status.
pid_t Fork(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
}

int WaitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(LogProcesses, EveryAcknowledgedRecordSurvivesAKillMidBurst) {
    FixedLogClock clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7);
    TempFolder folder;
    const std::string path = folder.Path() + "20260102.mrs";
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    constexpr int kThreads = 4;
    pid_t child = Fork([&] {
        ::close(acks[0]);
        CCipherLog log;
        log.Init(path.c_str(), 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 1000000; ++i) {
                    if (log.Write(Text(t, i).c_str()) != 1) continue;
                    uint32_t ack = static_cast<uint32_t>(t) << 24 | static_cast<uint32_t>(i);
                    if (::write(acks[1], &ack, sizeof ack) != sizeof ack) return;
                }
            });
        for (std::thread& thread : threads) thread.join();
        return 0;
    });
    ASSERT_GT(child, 0);
    ::close(acks[1]);
    std::set<std::string> acknowledged;
    uint32_t ack;
    while (::read(acks[0], &ack, sizeof ack) == sizeof ack) {
        acknowledged.insert(kStamp + Text(static_cast<int>(ack >> 24), static_cast<int>(ack & 0xffffff)));
        if (acknowledged.size() == 5000) ::kill(child, SIGKILL);  // mid-burst: every thread is writing
    }
    ::close(acks[0]);
    int status = WaitStatus(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The child may run ahead of the acknowledgements by a pipe's worth of
    // records, enough to rotate: read the backups too.
    FolderRecords all = ReadEncryptedLogs(folder.Path(), "20260102.mrs");
    std::set<std::string> inFiles(all.lines.begin(), all.lines.end());
    EXPECT_EQ(inFiles.size(), all.lines.size()) << "no record twice";
    for (const std::string& line : acknowledged) ASSERT_TRUE(inFiles.count(line)) << line << " was acknowledged";
    // At most a record cut by the kill at the very end of the live file.
    ReadBack back = ReadLogBytes(ReadFileBytes(path));
    ASSERT_LE(all.damage.size(), 1u) << all.damage.front();
    ASSERT_EQ(all.damage.size(), back.damageOffsets.size()) << all.damage.front() << ": a backup is damaged";
    if (!back.damageOffsets.empty() && !back.recordOffsets.empty()) {
        EXPECT_GT(back.damageOffsets[0], back.recordOffsets.back());
    }
}

// Both processes rotate in the same millisecond (the clock stands still), so
// every backup name is wanted by both: none may replace another, and neither
// may truncate the file the other is appending to.
TEST(LogProcesses, TwoProcessesRotatingTheSameFilesLoseNothing) {
    FixedLogClock clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7);
    TempFolder folder;
    constexpr int kRecords = 30000;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        children.push_back(Fork([&, writer] {
            CCipherLog cipher;
            cipher.Init((folder.Path() + "20260102.mrs").c_str(), 0);
            CPlainLog plain;
            plain.Init((folder.Path() + "20260102.txt").c_str(), 512000, 0);
            int failures = 0;
            for (int i = 0; i < kRecords; ++i) {
                std::string text = Text(writer, i);
                failures += cipher.Write(text.c_str()) == 1 ? 0 : 1;
                plain.WriteLine(text.c_str());
            }
            // A file the other process moved aside first is followed, not a failure.
            if (!KxGetLogHealth().lastFailure.IsEmpty()) return 2;
            return failures == 0 ? 0 : 1;
        }));
    }
    for (pid_t child : children) {
        int status = WaitStatus(child);
        EXPECT_TRUE(WIFEXITED(status)) << "a writer was killed";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a write failed; 2: a failure was reported";
    }

    std::set<std::string> expected;
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < kRecords; ++i) expected.insert(kStamp + Text(writer, i));
    for (const FolderRecords& logs :
         {ReadEncryptedLogs(folder.Path(), "20260102.mrs"), ReadPlainLogs(folder.Path(), "20260102")}) {
        EXPECT_TRUE(logs.damage.empty()) << logs.damage.front();
        EXPECT_GE(logs.files.size(), 5u) << "the fixture must rotate several times";
        std::multiset<std::string> found(logs.lines.begin(), logs.lines.end());
        EXPECT_EQ(found.size(), expected.size());
        for (const std::string& line : expected) ASSERT_EQ(found.count(line), 1u) << line;
    }
}
