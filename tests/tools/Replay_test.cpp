// kestrix-replay against logs an engine wrote while it traded with the
// simulator: the replayed book is the engine's own, field by field, at the
// end and at a moment in between, and a damaged log or a wrong key is
// reported and skipped as kestrix-logcat reports it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestrix/Kestrix.h"
#include "kestrix/kestrix_c.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/TempFolder.h"
#include "tools/replay/RecordTimes.h"
#include "tools/replay/Replayer.h"
#include "tools/replay/StateReport.h"

namespace {

const std::string kReplay = KESTRIX_REPLAY_PATH;
constexpr const char* kAccount = "DESK701";
constexpr const char* kUser = "desk7";
constexpr const char* kPassword = "tradepass";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    const uint32_t start = KxTickCount();
    while (!done()) {
        if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return done();
        KxSleep(5);
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The state part of the replay's text output: everything after its first line.
std::vector<std::string> StateLines(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

// The replay's state against the engine's, row by row (each row holds its
// fields as column=value), so that a failure names the rows that differ.
void ExpectSameState(const std::string& replayOut, const std::string& engineState) {
    const std::vector<std::string> replayed = StateLines(replayOut);
    const std::vector<std::string> expected = Lines(engineState);
    EXPECT_EQ(replayed.size(), expected.size());
    for (size_t i = 0; i < replayed.size() && i < expected.size(); ++i)
        EXPECT_EQ(replayed[i], expected[i]) << "row " << i;
}

// One trading session of every kind of order, recorded in a log folder of
// its own: the state the engine had is kept at the end and just before the
// market moved, and the record times are kept to find that moment again.
class RecordedSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CKestrix::SetLogFolder(folder.Path().c_str()), 1);
        kxsim::SimOptions options;
        // A user whose password is not also its name: the log masks the
        // password wherever it stands, and the name must read as it is.
        kxsim::SimAccount account;
        account.number = kAccount;
        account.user = kUser;
        account.currencies = {"USD", "HKD"};
        ASSERT_TRUE(options.accounts.AddAccount(account));
        ASSERT_TRUE(options.accounts.AddUser(kxsim::SimUser{kUser, kPassword, {kAccount}}));
        options.bod.push_back({kAccount, kxsim::BodRecord{"FUTA", 2, 449000}});
        sim = std::make_unique<kxsim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(0), 1);
        recorder.Attach(*engine);
        KxReconnectPolicy policy{};
        policy.enabled = 1;
        policy.initialBackoffMs = 100;
        policy.maxBackoffMs = 500;
        policy.account = kAccount;
        ASSERT_EQ(engine->SetReconnectPolicy(policy), 1);
        CAction_CreatSession login;
        login.m_userId = kUser;
        login.m_password = kPassword;
        ASSERT_EQ(engine->Login(login, "127.0.0.1", sim->Port(kxsim::kSsm), "127.0.0.1", sim->Port(kxsim::kIts), "", 0),
                  1);
        ASSERT_FALSE(login.m_retSessionId.IsEmpty()) << login.m_errorText.ToStdString();
    }

    void TearDown() override {
        engine.reset();
        if (sim) sim->Stop();
        CKestrix::SetLogFolder(nullptr);
    }

    size_t Orders() { return FamilyRowTexts(*engine, KX_ORDERS).size(); }

    // Sends action and waits until the book holds added more orders.
    void Place(CAction& action, size_t added) {
        const size_t before = Orders();
        engine->DoBlockAction(action);
        ASSERT_TRUE(WaitUntil([&] { return Orders() >= before + added; })) << "type " << action.GetActionType();
    }

    void Query(CAction& action) {
        KxOutcome outcome{};
        engine->DoBlockActionOutcome(action, outcome);
        ASSERT_EQ(outcome.kind, KX_OUTCOME_ANSWERED) << "type " << action.GetActionType();
    }

    bool OrderHas(const std::string& orderNo, const std::string& field) {
        return FindOrderRow(*engine, orderNo).text.find(field) != std::string::npos;
    }

    // Every kind of order, fills, a change, a cancel, a rejected order, a
    // dropped ITS connection with the reload after it, and the queries.
    void Trade() {
        CAction_QueryAccount account;
        account.m_account = kAccount;
        Query(account);

        CAction_AddOrder limit;
        limit.m_tag0 = "FUTA";
        limit.m_account = kAccount;
        limit.m_tag11 = "0";
        limit.m_tag4 = "2";
        limit.m_tag3 = "4499.00";
        limit.m_tag40 = 2;
        Place(limit, 1);

        CAction_AddStopOrder stop;
        stop.m_tag0 = "FUTA";
        stop.m_tag3 = "4480.00";
        stop.m_tag4 = "1";
        stop.m_account = kAccount;
        stop.m_tag11 = "1";
        stop.m_stopDir = "1";
        stop.m_actPrice = "4480.00";
        Place(stop, 1);

        CAction_AddOCOOrder oco;
        oco.m_tag0 = "FUTA";
        oco.m_tag3 = "4520.00";
        oco.m_tag4 = "1";
        oco.m_account = kAccount;
        oco.m_tag11 = "1";
        oco.m_actPrice = "4475.00";
        oco.m_stopDir = "1";
        Place(oco, 2);

        CAction_AddOAOOrder oao;
        oao.m_leg1 = {"FUTA", "4499.00", "1", "0"};
        oao.m_leg2 = {"FUTA", "4510.00", "1", "1"};
        oao.m_leg3 = {"FUTA", "4530.00", "1", "1"};
        oao.m_account = kAccount;
        Place(oao, 3);

        CAction_AddOAOStopOrder oaoStop;  // a buy whose first leg waits
        oaoStop.m_tag0 = "FUTA";
        oaoStop.m_tag3 = "4470.00";
        oaoStop.m_tag4 = "1";
        oaoStop.m_account = kAccount;
        oaoStop.m_tag11 = "0";
        oaoStop.m_step = "1.00";
        Place(oaoStop, 3);

        sim->FailNext(kxsim::kIts, 131, "price out of range");
        CAction_AddOrder rejected = limit;
        rejected.m_tag3 = "4000.00";
        engine->DoBlockAction(rejected);

        // The moment before the market moves, apart from what comes next.
        KxSleep(30);
        beforeMove = StateText(*engine);
        KxSleep(30);
        ASSERT_TRUE(sim->SetPrice("FUTA", "4498.00"));
        ASSERT_TRUE(WaitUntil([&] { return OrderHas("100001", "status=3"); }));
        KxSleep(30);

        CAction_ChangeOrder change;
        change.m_orderId = "100002";
        change.m_tag3 = "4480.00";
        change.m_tag4 = 2;
        engine->DoBlockAction(change);
        ASSERT_TRUE(WaitUntil([&] { return OrderHas("100002", "quantity=2"); }));
        CAction_CancelOrder cancel;
        cancel.m_orderId = "100003";
        engine->DoBlockAction(cancel);
        ASSERT_TRUE(WaitUntil([&] { return OrderHas("100003", "status=4"); }));

        sim->CloseConnections(kxsim::kIts);
        ASSERT_TRUE(WaitUntil([&] { return !recorder.OfKind(kKxEventReconciled).empty(); }));
        Place(limit, 1);

        CAction_QueryPosition positions;
        positions.m_account = kAccount;
        Query(positions);
        CAction_QueryTrade fills;
        fills.m_account = kAccount;
        Query(fills);
        CAction_QueryHistory history;
        history.m_account = kAccount;
        Query(history);
        CAction_BodData bod;
        Query(bod);
        atEnd = StateText(*engine);
        engine.reset();  // every record written and the files closed
    }

    std::string LogFile() {
        std::string found;
        if (DIR* dir = ::opendir(folder.Path().c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.size() > 4 && name.ends_with(".mrs")) found = folder.Path() + name;
            }
            ::closedir(dir);
        }
        return found;
    }

    RunResult Replay(std::vector<std::string> args) { return RunToEnd(kReplay, args, scratch.Path()); }

    TempFolder folder;   // the engine's logs
    TempFolder scratch;  // the replay's output
    std::unique_ptr<kxsim::Simulator> sim;
    std::unique_ptr<CKestrix> engine;
    kxtest::EventRecorder recorder;
    std::string beforeMove;
    std::string atEnd;
};

}  // namespace

TEST_F(RecordedSession, ReplayGivesTheBookTheEngineHadFieldByField) {
    ASSERT_NO_FATAL_FAILURE(Trade());
    const std::string log = LogFile();
    ASSERT_FALSE(log.empty());
    RunResult r = Replay({log});
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectSameState(r.out, atEnd);
    EXPECT_NE(atEnd.find("rejected_order (1)"), std::string::npos) << "the session has a rejected order:\n" << atEnd;
}

TEST_F(RecordedSession, ReplayAtATimeBetweenTwoImagesGivesTheBookOfThatMoment) {
    ASSERT_NO_FATAL_FAILURE(Trade());
    const std::string log = LogFile();
    std::vector<LogRecord> records;
    ASSERT_TRUE(ReadLogRecords({log}, "MOLV_PYX", stdout, stderr, records).filesRead);
    const std::vector<int64_t> times = RecordTimesOfDay(records);
    size_t fill = 0;
    auto fillsFirstOrder = [](const std::string& text) {
        return text.find("|6|100001|") != std::string::npos && text.find("|25|filled|") != std::string::npos;
    };
    while (fill < records.size() && !fillsFirstOrder(records[fill].text)) ++fill;
    ASSERT_LT(fill, records.size()) << "no fill image of order 100001";
    ASSERT_GT(times[fill] - times[fill - 1], 20) << "the fill follows the last reply before it by 30 ms";

    RunResult before = Replay({"--at", TimeOfDayText(times[fill] - 10), log});
    EXPECT_EQ(before.status, 0) << before.err;
    ExpectSameState(before.out, beforeMove);

    RunResult from = Replay({"--json", "--at", TimeOfDayText(times[fill]), "--orders", "100001", log});
    EXPECT_EQ(from.status, 0) << from.err;
    EXPECT_NE(from.out.find("\"status\":\"3\""), std::string::npos) << "filled at the image's own time";
    EXPECT_NE(from.out.find("\"reached\":\"" + TimeOfDayText(times[fill]) + "\""), std::string::npos) << from.out;
}

TEST_F(RecordedSession, DamagedRecordsAndAWrongKeyAreReportedAndSkipped) {
    ASSERT_NO_FATAL_FAILURE(Trade());
    const std::string log = LogFile();
    std::vector<LogRecord> records;
    ASSERT_TRUE(ReadLogRecords({log}, "MOLV_PYX", stdout, stderr, records).filesRead);
    // A request line is damaged: nothing the engine applied is lost with it.
    size_t cancel = 0;
    while (cancel < records.size() && !records[cancel].text.starts_with("ORD|cancel|")) ++cancel;
    ASSERT_LT(cancel, records.size());
    std::string bytes = ReadFileBytes(log);
    bytes[records[cancel].offset] = 13;
    const std::string damaged = scratch.Path() + "damaged.mrs";
    WriteFileBytes(damaged, bytes);

    RunResult r = Replay({damaged});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(damaged + ": damaged record at byte " + std::to_string(records[cancel].offset)),
              std::string::npos)
        << r.err;
    ExpectSameState(r.out, atEnd);

    WriteFileBytes(scratch.Path() + "key", "not the key\n");
    RunResult wrongKey = Replay({"--key-file", scratch.Path() + "key", log});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_NE(wrongKey.err.find("kestrix-replay: " + log + ": wrong key or damaged record at byte 0"),
              std::string::npos)
        << wrongKey.err;
    EXPECT_EQ(Lines(wrongKey.out).at(0), "replayed 0 records (0 received, 0 sent, 0 notes) up to -");
}

// The times of records: whole-second stamps refined by the writer's tick.
TEST(RecordTimes, StampsAndTicksGiveMillisecondsAndANewRunWhenTheyDisagree) {
    struct Case {
        const char* stamp;
        uint32_t tick;
        const char* time;
    };
    // The first three share one clock: the first stamp fixes the offset
    // (tick 1000 at the start of 10:00:00 at the latest). The fourth cannot
    // be on that clock (tick 500 five seconds later): a new run.
    const Case cases[] = {
        {"2026-03-04 10:00:00", 1000, "10:00:00.000"},
        {"2026-03-04 10:00:00", 1600, "10:00:00.600"},
        {"2026-03-04 10:00:01", 2100, "10:00:01.100"},
        {"2026-03-04 10:00:05", 500, "10:00:05.000"},
        {"2026-03-04 10:00:05", 750, "10:00:05.250"},
    };
    std::vector<LogRecord> records;
    for (const Case& c : cases) {
        LogRecord record;
        record.stamp = c.stamp;
        record.tick = c.tick;
        records.push_back(record);
    }
    const std::vector<int64_t> times = RecordTimesOfDay(records);
    ASSERT_EQ(times.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(TimeOfDayText(times[i]), cases[i].time) << "record " << i;
}

TEST(RecordTimes, TimesOfDayAreReadWithOrWithoutMilliseconds) {
    struct Case {
        const char* text;
        bool valid;
        int64_t ms;
    };
    const Case cases[] = {
        {"10:32:05", true, 37925000},  {"10:32:05.250", true, 37925250}, {"00:00:00", true, 0},
        {"23:59:59.999", true, 86399999}, {"24:00:00", false, 0},        {"10:60:00", false, 0},
        {"10:32", false, 0},           {"10:32:05.25", false, 0},        {"10:32:05x", false, 0},
        {" 0:32:05", false, 0},
    };
    for (const Case& c : cases) {
        int64_t ms = -1;
        EXPECT_EQ(ParseTimeOfDay(c.text, ms), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}
