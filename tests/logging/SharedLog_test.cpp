// One log file shared by many threads: whole records in the order they were
// stamped, rotation while others write, a file moved away from outside, a
// link planted at the log's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logging/EncryptedLog.h"
#include "logging/LogHealth.h"
#include "logging/LogStamp.h"
#include "logging/PlainLog.h"
#include "platform/SpinBudget.h"
#include "tests/support/CallsInFlight.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/LogFolderScan.h"
#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

namespace {

// A tick count that moves on at every reading: stamps then tell the order
// records were built in, and backups get distinct names.
std::atomic<uint32_t> g_tick{1};
KxLocalTime SteadyTime() { return KxLocalTime{2026, 1, 2, 3, 4, 5, 0}; }
uint32_t NextTick() { return g_tick.fetch_add(1); }

class CountingClock {
public:
    CountingClock() { KxSetLogClock(KxLogClock{&SteadyTime, &NextTick}); }
    ~CountingClock() { KxSetLogClock(KxLogClock{nullptr, nullptr}); }
};

// "2026-01-02 03:04:05(TICK), thread T line I ..." -> tick, t, i.
bool Parse(const std::string& line, unsigned& tick, int& t, int& i) {
    return std::sscanf(line.c_str(), "2026-01-02 03:04:05(%u), thread %d line %d", &tick, &t, &i) == 3;
}

std::string Text(int t, int i) { return "thread " + std::to_string(t) + " line " + std::to_string(i) + " of a test"; }

// Every (thread, line) once across the files, each thread's lines rising
// within a file. (Threads stamp their records at the same time, so two
// threads' records may stand in the file a tick out of stamp order.)
void ExpectWholeAndOrdered(const std::vector<std::vector<std::string>>& files, int threads, int perThread) {
    std::vector<std::vector<int>> seen(static_cast<size_t>(threads), std::vector<int>(static_cast<size_t>(perThread)));
    for (const std::vector<std::string>& lines : files) {
        std::vector<int> last(static_cast<size_t>(threads), -1);
        std::vector<unsigned> lastTick(static_cast<size_t>(threads), 0);
        for (const std::string& line : lines) {
            unsigned tick;
            int t, i;
            ASSERT_TRUE(Parse(line, tick, t, i)) << line;
            EXPECT_GT(i, last[static_cast<size_t>(t)]) << "each thread's records stay in its order";
            EXPECT_GT(tick, lastTick[static_cast<size_t>(t)]) << "and so do its stamps";
            last[static_cast<size_t>(t)] = i;
            lastTick[static_cast<size_t>(t)] = tick;
            ++seen[static_cast<size_t>(t)][static_cast<size_t>(i)];
        }
    }
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], 1) << "thread " << t << " line " << i;
}

std::vector<std::vector<std::string>> EncryptedFiles(const std::string& folder, size_t* biggest = nullptr) {
    std::vector<std::vector<std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string bytes = ReadFileBytes(entry.path().string());
        ReadBack back = ReadLogBytes(bytes);
        EXPECT_TRUE(back.damageOffsets.empty()) << entry.path().filename();
        if (biggest != nullptr && entry.path().extension() == ".bak") *biggest = std::max(*biggest, bytes.size());
        files.push_back(back.lines);
    }
    return files;
}

void RunWriters(int threads, int perThread, const std::function<void(const std::string&)>& write) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) write(Text(t, i));
        });
    for (std::thread& thread : running) thread.join();
}

// One encrypted log at a fresh path, stamped by the counting clock.
struct OneLog {
    CountingClock clock;
    TempFolder folder;
    const std::string path = folder.Path() + "20260102.mrs";
    CCipherLog log;
    OneLog() { log.Init(path.c_str(), 0); }
};

}  // namespace

TEST(SharedLog, ManyThreadsRotatingLeaveEveryRecordWholeInEachThreadsOrder) {
    CountingClock clock;
    TempFolder folder;
    CCipherLog log;
    log.Init((folder.Path() + "20260102.mrs").c_str(), 0);
    constexpr int kThreads = 16, kPerThread = 1500;  // about 2.4 MB: several rotations
    std::atomic<int> failed{0};
    RunWriters(kThreads, kPerThread, [&](const std::string& text) {
        if (log.Write(text.c_str()) != 1) ++failed;
    });
    EXPECT_EQ(failed.load(), 0);
    size_t biggest = 0;
    std::vector<std::vector<std::string>> files = EncryptedFiles(folder.Path(), &biggest);
    EXPECT_GE(files.size(), 4u);
    // Rotation is decided record by record: a backup passes the limit by one record at most.
    EXPECT_GT(biggest, 512000u);
    EXPECT_LE(biggest, 512000u + 4 + 64 + 6);
    ExpectWholeAndOrdered(files, kThreads, kPerThread);
}

// Records queued first and committed later leave their encryption to
// Commit, or to whichever thread's batch reaches them first: threads that
// mix both kinds (and do other work in between, as a send does) leave every
// record whole, readable with the key and in each thread's order, with
// rotations between. The same with every CPU taken by calls in flight,
// where Queue encrypts the record itself.
TEST(SharedLog, RecordsSealedByTheirThreadOrByAnotherBatchAreWholeAndInOrder) {
    for (const bool cpusTaken : {false, true}) {
        SCOPED_TRACE(cpusTaken ? "every CPU taken: encrypted when queued" : "CPUs to spare: encrypted later");
        std::unique_ptr<CCallsInFlight> calls;
        if (cpusTaken) calls = std::make_unique<CCallsInFlight>(KxUsableCpus());
        ASSERT_EQ(KxCpuToSpare(), !cpusTaken);
        OneLog one;
        constexpr int kThreads = 8, kPerThread = 2000;
        std::atomic<int> failed{0};
        std::atomic<int> next{0};
        RunWriters(kThreads, kPerThread, [&](const std::string& text) {
            const int n = next.fetch_add(1);
            if (n % 3 == 0) {
                if (one.log.Write(text.c_str()) != 1) ++failed;
                return;
            }
            CLogAppender::Pending record;
            if (one.log.Queue(text.c_str(), record) != 1) ++failed;
            if (n % 3 == 2) std::this_thread::yield();  // another batch may take it meanwhile
            if (one.log.Commit(record) != 1) ++failed;
        });
        EXPECT_EQ(failed.load(), 0);
        std::vector<std::vector<std::string>> files = EncryptedFiles(one.folder.Path());
        EXPECT_GE(files.size(), 3u);
        ExpectWholeAndOrdered(files, kThreads, kPerThread);
    }
}

// A thread between Queue and Commit (sending, handing a reply over) holds no
// other thread up: a record written behind its queued one is encrypted and
// written for it, and the file reads the same as when each wrote in turn.
TEST(SharedLog, AQueuedRecordNeverHoldsUpTheRecordsBehindIt) {
    OneLog one;
    CLogAppender::Pending first;
    ASSERT_EQ(one.log.Queue("queued first, committed last", first), 1);
    std::atomic<bool> behindWritten{false};
    std::thread behind([&] {
        EXPECT_EQ(one.log.Write("written behind it"), 1);
        behindWritten = true;
    });
    for (int i = 0; i < 10000 && !behindWritten.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(behindWritten.load()) << "the record behind waited for the queued one's Commit";
    const std::vector<std::string> lines = ReadLogBytes(ReadFileBytes(one.path)).lines;
    EXPECT_EQ(one.log.Commit(first), 1);
    behind.join();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("), queued first, committed last"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("), written behind it"), std::string::npos) << lines[1];
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(one.path)).lines, lines) << "Commit writes nothing twice";
}

TEST(SharedLog, PlainLogFromManyThreadsRotatesWithoutLosingALine) {
    CountingClock clock;
    TempFolder folder;
    CPlainLog log;
    log.Init((folder.Path() + "20260102.txt").c_str(), 100000, 0);
    constexpr int kThreads = 8, kPerThread = 1500;
    RunWriters(kThreads, kPerThread, [&](const std::string& text) { log.WriteLine(text.c_str()); });
    FolderRecords all = ReadPlainLogs(folder.Path(), "20260102");
    EXPECT_TRUE(all.damage.empty());
    EXPECT_GE(all.files.size(), 5u);
    ExpectWholeAndOrdered(all.perFile, kThreads, kPerThread);
}

TEST(SharedLog, AFileMovedAwayFromOutsideIsFollowed) {
    FixedLogClock clock(KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7);
    TempFolder folder;
    const std::string path = folder.Path() + "20260102.mrs";
    CCipherLog log;
    log.Init(path.c_str(), 1);
    ASSERT_EQ(log.Write("before"), 1);
#if defined(_WIN32)
    // A file removed while a writer holds it keeps its name until closed.
    const char* const kWays[] = {"renamed"};
#else
    const char* const kWays[] = {"renamed", "removed"};
#endif
    for (const char* how : kWays) {
        if (std::string(how) == "renamed") {
            std::filesystem::rename(path, folder.Path() + "moved.mrs");
        } else {
            std::filesystem::remove(path);
        }
        // Either is seen when the writer next looks at the file and its
        // path, which it does every few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(log.Write(how), 1);
        EXPECT_EQ(ReadLogBytes(ReadFileBytes(path)).lines,
                  std::vector<std::string>{std::string("2026-01-02 03:04:05(7), ") + how})
            << "the next record after the file was " << how;
    }
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(folder.Path() + "moved.mrs")).lines.size(), 1u);
}

TEST(SharedLog, RenamesFromOutsideDuringWritesLoseNothing) {
    OneLog one;
    const std::string& path = one.path;
    CCipherLog& log = one.log;
    std::atomic<bool> writing{true};
    std::thread mover([&] {
        for (int k = 0; writing.load(); ++k) {
            std::error_code ignored;
            std::filesystem::rename(path, one.folder.Path() + "moved_" + std::to_string(k), ignored);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    RunWriters(4, 2000, [&](const std::string& text) { EXPECT_EQ(log.Write(text.c_str()), 1); });
    writing = false;
    mover.join();
    std::vector<std::vector<std::string>> files = EncryptedFiles(one.folder.Path());
    EXPECT_GE(files.size(), 3u) << "the file must have been moved while written";
    ExpectWholeAndOrdered(files, 4, 2000);
}

TEST(SharedLog, ALinkAtTheLogNameIsNotFollowed) {
    TempFolder folder;
    const std::string victim = folder.Path() + "victim";
    WriteFileBytes(victim, "untouched");
    for (const char* name : {"20260102.mrs", "20260102.txt"}) {
        std::error_code made;
        std::filesystem::create_symlink(victim, folder.Path() + name, made);
        if (made) GTEST_SKIP() << "no symbolic link can be made here: " << made.message();
    }
    CCipherLog cipher;
    cipher.Init((folder.Path() + "20260102.mrs").c_str(), 0);
    CPlainLog plain;
    plain.Init((folder.Path() + "20260102.txt").c_str(), 512000, 0);
    KxResetLogHealth();
    EXPECT_EQ(cipher.Write("redirected?"), 0);
    EXPECT_EQ(plain.WriteLine("redirected?"), 1);
    EXPECT_EQ(ReadFileBytes(victim), "untouched");
    KxLogHealthState state = KxGetLogHealth();
    EXPECT_EQ(state.lostRecords, 2u);
    EXPECT_NE(state.lastFailure.Find("cannot open"), -1) << state.lastFailure.GetString();
    KxResetLogHealth();
}

// Group commit: a commit writes every record queued before it, its own and
// others' still waiting for their commit; theirs then return at once, and a
// commit that comes while another thread's write is under way waits for that
// batch and writes its own next. Each record appears once, in queue order.
TEST(SharedLog, ACommitWritesEveryRecordQueuedBeforeIt) {
    OneLog one;
    const std::string& path = one.path;
    CCipherLog& log = one.log;
    auto lines = [&] { return ReadLogBytes(ReadFileBytes(path)).lines; };
    auto text = [](const std::string& line) { return line.substr(line.find("), ") + 3); };

    CLogAppender::Pending first, second, third;
    ASSERT_EQ(log.Queue("first", first), 1);
    ASSERT_EQ(log.Queue("second", second), 1);
    ASSERT_EQ(log.Commit(second), 1);
    std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(text(written[0]), "first");
    EXPECT_EQ(text(written[1]), "second");
    EXPECT_EQ(log.Commit(first), 1) << "written by the other commit";
    EXPECT_EQ(log.Commit(first), 0) << "a record commits once";

    ASSERT_EQ(log.Queue("third", third), 1);
    // Another thread's records go out while this one's waits for its commit.
    std::thread([&] { RunWriters(4, 200, [&](const std::string& t) { EXPECT_EQ(log.Write(t.c_str()), 1); }); }).join();
    EXPECT_EQ(log.Commit(third), 1);
    written = lines();
    ASSERT_EQ(written.size(), 3u + 800u);
    EXPECT_EQ(text(written[2]), "third") << "its place was fixed when it was queued";
}

// A writer that waits behind another's batch is woken when that batch is
// done, also when no record follows (a lost wake-up left a receive thread
// asleep in its last record until some other record came, if ever). Rounds
// of a few threads writing one record each at the same moment, and nothing
// after; every round must end. Bounded far above its time, so a lost
// wake-up fails instead of hanging the run. A waiter asleep in the next
// batch must be chosen to write it (left unwoken, this hangs).
TEST(SharedLog, AWriterWaitingBehindAnotherIsWokenWhenNoRecordFollows) {
    OneLog one;
    constexpr int kRounds = 400, kThreads = 4;
    std::atomic<int> written{0};
    std::atomic<bool> done{false};
    std::thread rounds([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::atomic<int> ready{0};
            std::vector<std::thread> writers;
            for (int t = 0; t < kThreads; ++t)
                writers.emplace_back([&, t] {
                    ready.fetch_add(1);
                    while (ready.load() < kThreads) std::this_thread::yield();
                    if (one.log.Write(Text(t, round).c_str()) == 1) written.fetch_add(1);
                });
            for (std::thread& writer : writers) writer.join();
        }
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
        ADD_FAILURE() << "a writer never returned: " << written.load() << " of " << kRounds * kThreads << " written";
        std::fflush(nullptr);
        std::_Exit(1);  // the stuck writer cannot be joined
    }
    rounds.join();
    EXPECT_EQ(written.load(), kRounds * kThreads);
    EXPECT_EQ(ReadLogBytes(ReadFileBytes(one.path)).lines.size(), static_cast<size_t>(kRounds * kThreads));
}
