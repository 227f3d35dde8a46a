// kestrix-replay against logs an engine wrote while it traded with the
// simulator: the replayed book is the engine's own, field by field, at the
// end and at a moment in between, and a damaged log or a wrong key is
// reported and skipped as kestrix-logcat reports it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <vector>

#include "kestrix/Kestrix.h"
#include "kestrix/kestrix_c.h"
#include "logging/EncryptedLog.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFolder.h"
#include "tools/replay/RecordTimes.h"
#include "tools/replay/Replayer.h"
#include "tools/replay/Sessions.h"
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

// The log file an engine wrote in folder ("" when there is none).
std::string LogFileIn(const std::string& folder) {
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.ends_with(".mrs")) found = folder + name;
        }
        ::closedir(dir);
    }
    return found;
}

// The simulator of the recorded sessions: a user whose password is not also
// its name (the log masks the password wherever it stands, and the name must
// read as it is), with an account of two currencies and a position from the
// day before.
kxsim::SimOptions DeskOptions() {
    kxsim::SimOptions options;
    kxsim::SimAccount account;
    account.number = kAccount;
    account.user = kUser;
    account.currencies = {"USD", "HKD"};
    EXPECT_TRUE(options.accounts.AddAccount(account));
    EXPECT_TRUE(options.accounts.AddUser(kxsim::SimUser{kUser, kPassword, {kAccount}}));
    options.bod.push_back({kAccount, kxsim::BodRecord{"FUTA", 2, 449000}});
    return options;
}

// A buy of 2 FUTA at 4499.00 and a stop to sell 1 at 4480.00.
CAction_AddOrder LimitBuy() {
    CAction_AddOrder limit;
    limit.m_tag0 = "FUTA";
    limit.m_account = kAccount;
    limit.m_tag11 = "0";
    limit.m_tag4 = "2";
    limit.m_tag3 = "4499.00";
    limit.m_tag40 = 2;
    return limit;
}

CAction_AddStopOrder StopSell() {
    CAction_AddStopOrder stop;
    stop.m_tag0 = "FUTA";
    stop.m_tag3 = "4480.00";
    stop.m_tag4 = "1";
    stop.m_account = kAccount;
    stop.m_tag11 = "1";
    stop.m_stopDir = "1";
    stop.m_actPrice = "4480.00";
    return stop;
}

// One trading session of every kind of order, recorded in a log folder of
// its own: the state the engine had is kept at the end and just before the
// market moved, and the record times are kept to find that moment again.
class RecordedSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CKestrix::SetLogFolder(folder.Path().c_str()), 1);
        sim = std::make_unique<kxsim::Simulator>(DeskOptions());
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

        CAction_AddOrder limit = LimitBuy();
        Place(limit, 1);
        CAction_AddStopOrder stop = StopSell();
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

        // The broker cancels a working order while the engine is away: no
        // image tells it, the reload settles it from the order history.
        sim->CloseConnections(kxsim::kIts);
        ASSERT_TRUE(sim->CancelOrder("100007"));
        ASSERT_TRUE(WaitUntil([&] { return !recorder.OfKind(kKxEventReconciled).empty(); }));
        ASSERT_TRUE(OrderHas("100007", "status=4")) << "settled by the reload";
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

    std::string LogFile() { return LogFileIn(folder.Path()); }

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
    EXPECT_EQ(wrongKey.status, 2) << "nothing to replay is no replay";
    EXPECT_NE(wrongKey.err.find("kestrix-replay: " + log + ": wrong key or damaged record at byte 0"),
              std::string::npos)
        << wrongKey.err;
    EXPECT_EQ(Lines(wrongKey.err).back(), "kestrix-replay: no record reads under the key") << wrongKey.err;
    EXPECT_EQ(wrongKey.out, "") << "no empty state is reported as replayed";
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

// Where sessions start, from the records' texts as the log holds them.
TEST(SessionStarts, ALogoutEitherWayEndsASessionAndTheNextStartsAtItsStatusNote) {
    const std::string status = "ssm(127.0.0.1:7001) net status:OK, its(127.0.0.1:7002) net status:0K, "
                               "curr(:0) net status:error\r\n";
    const std::string login = "login|13|desk7|21|***|157|Internet|115|";
    const std::string session = "session|39|0|0|S1|13|desk7|191|DESK701|\r\n";
    const std::string logout = "logout|0|S1|13|desk7|";
    const std::string logoutReply = "logout|39|0|\r\n";
    const std::string order = "ORD|cancel|6|100001|400|Z|510||";
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        std::vector<size_t> starts;
    };
    const Case cases[] = {
        {"a logout answered", {status, login, session, logout, logoutReply, status, login, session}, {0, 5}},
        {"kicked out: a logout sent, no reply", {status, login, session, order, logout, status, login}, {0, 5}},
        {"a reconnect after a drop goes on", {status, login, session, "Reconnect: attempt 1", status, login}, {0}},
        {"no status note before the login", {login, session, logout, login, session}, {0, 3}},
        {"a sent line between the note and the login", {login, logout, status, order, login}, {0, 4}},
        {"an empty log", {}, {}},
    };
    CLoggedTextClassifier classifier;
    for (const Case& c : cases) {
        std::vector<LogRecord> records;
        for (const std::string& text : c.texts) {
            LogRecord record;
            record.text = text;
            record.kind = classifier.Classify(text);
            records.push_back(record);
        }
        EXPECT_EQ(SessionStarts(records), c.starts) << c.what;
    }
}

namespace {

std::string Image(const char* number, const char* status, const char* text) {
    return std::string("image|ORD_1|6|") + number + "|0|FUTA|11|0|4|1|3|4480.00|5|" + status +
           "|33|20240102090000|34|0|39|0|501|DESK701|25|" + text + "|440||400|Z|23|USD|122||42||40|2|41||490||\r\n";
}

// Two sessions written by hand: an order placed and cancelled, a logout, then
// a second login whose first received line the log cut at its limit.
class HandWrittenLog : public ::testing::Test {
protected:
    HandWrittenLog() : path(folder.Path() + "20260102.mrs") {
        log.Init(path.c_str(), 0);
        const std::string cutLine = Image("100002", "1", "accepted") + Image("100003", "1", "accepted");
        const std::string padded = Image("100002", "1", std::string(2972 - cutLine.size() + 40, 'x').c_str());
        for (const std::string& text : std::vector<std::string>{
                 "login|13|desk7|21|***|157|Internet|115|",
                 "session|39|0|0|S1|13|desk7|191|DESK701|\r\n",
                 "ORD|add|0|FUTA|10|DESK701|11|0|4|1|3|4480.00|40|2|191||400|Z|510||",
                 Image("100001", "1", "accepted"),
                 "ORD|cancel|6|100001|400|Z|510||",
                 Image("100001", "4", "cancelled"),
                 "logout|0|S1|13|desk7|",
                 "logout|39|0|\r\n",
                 "login|13|desk7|21|***|157|Internet|115|",
                 "session|39|0|0|S2|13|desk7|191|DESK701|\r\n",
                 (Image("100002", "1", "accepted") + padded).substr(0, 2972),
             })
            EXPECT_EQ(log.Write(text.c_str()), 1);
    }

    RunResult Replay(std::vector<std::string> args) { return RunToEnd(kReplay, args, folder.Path()); }

    TempFolder folder;
    FixedLogClock clock{KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7};
    std::string path;
    CCipherLog log;
};

}  // namespace

TEST_F(HandWrittenLog, SessionsReplayApartAndACutLineIsReported) {
    RunResult first = Replay({"--session", "1", path});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("order_no=100001 contract=FUTA side=0 quantity=1 price=4480.00 status=4"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("session_id=S1"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("100002"), std::string::npos) << "the second session is not replayed";

    RunResult second = Replay({"--session=2", path});
    EXPECT_EQ(second.status, 1) << "the cut line's rest was skipped";
    EXPECT_NE(second.err.find("was cut in the log after 2972 characters"), std::string::npos) << second.err;
    EXPECT_NE(second.out.find("order_no=100002"), std::string::npos) << "its whole message is replayed";
    EXPECT_EQ(second.out.find("order_no=100001"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("session_id=S2"), std::string::npos);

    RunResult third = Replay({"--session", "3", path});
    EXPECT_EQ(third.status, 2);
    EXPECT_NE(third.err.find("the logs hold 2 sessions, not 3"), std::string::npos) << third.err;
}

TEST_F(HandWrittenLog, EventsAndAnOrderTrailShowEachStepBesideItsRequest) {
    RunResult events = Replay({"--session", "1", "--events", path});
    EXPECT_EQ(events.status, 0) << events.err;
    const std::string cancelAndAnswer = "03:04:05.000 > its  ORD|cancel|6|100001|400|Z|510||\n"
                                        "03:04:05.000 < its  " + Image("100001", "4", "cancelled").substr(0, 115);
    EXPECT_NE(events.out.find(cancelAndAnswer), std::string::npos) << events.out;
    EXPECT_NE(events.out.find("cancelled|440||400|Z|23|USD|122||42||40|2|41||490||\n                   event orders\n"),
              std::string::npos)
        << events.out;

    RunResult trail = Replay({"--orders", "100001", path});
    EXPECT_EQ(trail.status, 1) << "the second session's cut line";
    const std::vector<std::string> lines = Lines(trail.out);
    std::vector<std::string> steps;
    for (const std::string& line : lines) {
        if (line.find("order order_no=100001") != std::string::npos) steps.push_back(line.substr(0, 90));
        if (line.find("ORD|cancel|6|100001|") != std::string::npos) steps.push_back("cancel");
    }
    const std::string order = "                   order order_no=100001 contract=FUTA side=0 quantity=1 price=4480.00 ";
    EXPECT_EQ(steps, (std::vector<std::string>{(order + "status=1").substr(0, 90), "cancel",
                                               (order + "status=4").substr(0, 90)}));

    RunResult badTime = Replay({"--at", "3:04:05", path});
    EXPECT_EQ(badTime.status, 2);
    EXPECT_NE(badTime.err.find("--at needs HH:MM:SS or HH:MM:SS.mmm"), std::string::npos) << badTime.err;
}

namespace {

// A reconnect's reload as the log shows it: the attempt's note, the login,
// the five queries sent at once, then the answers in the order the server
// gives them. Order 100001 was working; the history lists it cancelled.
std::vector<std::string> ReloadSent() {
    return {"ITS|querysuborder|10|DESK701|", "ITS|position|10|DESK701|", "ITS|queryaccount|10|DESK701|",
            "ITS|history|4|0|10|DESK701|", "ITS|querytrade|10|DESK701|"};
}

constexpr const char* kPositions = "position|1/1|0|FUTA|4|1|\r\n";
constexpr const char* kAccountSummary = "queryaccount|155|464000.00|156|1000000.00|\r\nimage|ACCT1|23|USD|155|1.00|\r\n";
constexpr const char* kHistory = "history|1/1|0|FUTA|6|100001|5|4|\r\n";
constexpr const char* kFills = "querytrade|1/1|0|FUTA|3|4480.00|4|1|11|0|\r\n";
constexpr const char* kNoOrders = "error|9|QUERYSUBORDER|39|130|25|no data|\r\n";
constexpr const char* kFillsRefused = "error|9|QUERYTRADE|39|131|25|busy|\r\n";

}  // namespace

// The replay settles the book where the live reload did: once every query
// has its own answer ("no data" answers only its own) and none was refused;
// an attempt that ended unreconciled settles nothing, the next one may.
TEST(ReplayedReload, SettlesOnlyOnceEveryQueryIsAnsweredAndNoneRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // after the queries were sent
        const char* status;                // order 100001's at the end
    };
    std::vector<std::string> retried = {kNoOrders, kPositions, kAccountSummary, kHistory, kFillsRefused,
                                        "Reconnect: attempt 1 not reconciled: the server refused a reload query",
                                        "Reconnect: attempt 2"};
    for (const std::string& line : ReloadSent()) retried.push_back(line);
    for (const char* line : {kNoOrders, kPositions, kAccountSummary, kHistory, kFills}) retried.push_back(line);
    const Case cases[] = {
        // The old rule settled at the "no data", before the history came: the order stayed working.
        {"no working orders, then the rest", {kNoOrders, kPositions, kAccountSummary, kHistory, kFills}, "4"},
        {"the history's answer still missing", {kNoOrders, kPositions, kAccountSummary}, "1"},
        // The old rule settled at any error after the fills query went out.
        {"the fills query refused",
         {Image("100002", "1", "accepted"), kPositions, kAccountSummary, kHistory, kFillsRefused},
         "1"},
        {"the attempt ended before the answers",
         {"Reconnect: attempt 1 not reconciled: a reload query went unanswered", kNoOrders, kPositions, kAccountSummary,
          kHistory, kFills},
         "1"},
        {"refused, then the same session's reload again", retried, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FixedLogClock clock{KxLocalTime{2026, 1, 2, 3, 4, 5, 0}, 7};
        const std::string path = folder.Path() + "20260102.mrs";
        CCipherLog log;
        log.Init(path.c_str(), 0);
        std::vector<std::string> lines = {
            "login|13|desk7|21|***|157|Internet|115|",
            "session|39|0|0|S1|13|desk7|191|DESK701|\r\n",
            "ORD|add|0|FUTA|10|DESK701|11|0|4|1|3|4480.00|40|2|191||400|Z|510||",
            Image("100001", "1", "accepted"),
            "Reconnect: attempt 1",
            "login|13|desk7|21|***|157|Internet|115|",
            "session|39|0|0|S2|13|desk7|191|DESK701|\r\n",
        };
        for (const std::string& line : ReloadSent()) lines.push_back(line);
        lines.insert(lines.end(), c.answers.begin(), c.answers.end());
        for (const std::string& line : lines) ASSERT_EQ(log.Write(line.c_str()), 1) << line;
        RunResult r = RunToEnd(kReplay, {path}, folder.Path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("order_no=100001 contract=FUTA side=0 quantity=1 price=4480.00 status=") +
                             c.status),
                  std::string::npos)
            << r.out;
    }
}

// The order numbers under each family of the replay's text output.
std::map<std::string, std::vector<std::string>> OrdersByFamily(const std::string& out) {
    std::map<std::string, std::vector<std::string>> families;
    const std::regex heading("([a-z_]+) \\(\\d+\\):");
    const std::regex row("  order_no=(\\d+) .*");
    std::smatch found;
    std::string family;
    for (const std::string& line : StateLines(out)) {
        if (std::regex_match(line, found, heading)) family = found[1];
        else if (std::regex_match(line, found, row)) families[family].push_back(found[1]);
    }
    return families;
}

// Every order family the C interface has is reported, each by its own rule:
// a waiting order is live (and, by the legacy rule, finished, not working);
// a family with nothing in it is not listed.
TEST_F(HandWrittenLog, EveryOrderFamilyOfTheCInterfaceIsReported) {
    const std::string books = folder.Path() + "20260103.mrs";
    CCipherLog book;
    book.Init(books.c_str(), 0);
    for (const std::string& text : std::vector<std::string>{
             "login|13|desk7|21|***|157|Internet|115|", "session|39|0|0|S1|13|desk7|191|DESK701|\r\n",
             Image("100001", "0", "waiting"), Image("100002", "1", "accepted"), Image("100003", "3", "filled"),
             Image("100004", "4", "cancelled")})
        ASSERT_EQ(book.Write(text.c_str()), 1);
    RunResult r = Replay({books});
    ASSERT_EQ(r.status, 0) << r.err;
    using Numbers = std::vector<std::string>;
    const std::map<std::string, Numbers> expected = {
        {"orders", {"100001", "100002", "100003", "100004"}},
        {"working_orders", {"100002"}},
        {"finished_orders", {"100001", "100003", "100004"}},
        {"live_orders", {"100001", "100002"}},
        {"done_orders", {"100003", "100004"}},
    };
    EXPECT_EQ(OrdersByFamily(r.out), expected) << r.out;
    EXPECT_EQ(r.out.find("errors ("), std::string::npos) << "error code 0 is no server error:\n" << r.out;
    EXPECT_NE(r.out.find(" live_orders=4 done_orders=4 unconfirmed_orders=4 "), std::string::npos)
        << "the order counter under each order family:\n" << r.out;

    RunResult json = Replay({"--json", books});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"unconfirmed_orders\":{\"family\":21,"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("log_state"), std::string::npos) << "the replaying process's own";
}

#ifdef KESTRIX_CLI_PATH
// The demo, with its logs in a folder of its own: it reads its log back from
// there, and the log replays to the orders as the demo last showed them.
TEST(DemoLog, ReplaysToTheBookTheDemoPrinted) {
    TempFolder logs;
    TempFolder scratch;
    RunResult demo = RunToEnd("/usr/bin/env", {"KESTRIX_LOG_DIR=" + logs.Path(), KESTRIX_CLI_PATH, "demo"},
                              scratch.Path());
    ASSERT_EQ(demo.status, 0) << demo.out << demo.err;
    EXPECT_NE(demo.out.find("(encrypted: " + logs.Path()), std::string::npos) << "read back from its own folder";

    // "order 100002 waiting (0)", "100003 cancelled (4)": the last word on each order wins.
    std::map<std::string, std::string> shown;
    const std::regex said("(\\d{6}) [a-z ]+\\((\\d)\\)");
    for (const std::string& line : Lines(demo.out)) {
        if (line.rfind("[ ok ]", 0) != 0) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), said), end; it != end; ++it) shown[(*it)[1]] = (*it)[2];
    }
    ASSERT_EQ(shown.size(), 7u) << demo.out;

    DIR* dir = ::opendir(logs.Path().c_str());
    ASSERT_NE(dir, nullptr);
    std::string log;
    while (dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name).ends_with(".mrs")) log = logs.Path() + entry->d_name;
    ::closedir(dir);
    RunResult replay = RunToEnd(kReplay, {log}, scratch.Path());
    EXPECT_EQ(replay.status, 0) << replay.err;
    const std::vector<std::string> state = StateLines(replay.out);
    std::map<std::string, std::string> replayed;
    const std::regex row("  order_no=(\\d+) .* status=(\\d) .*");
    std::smatch found;
    for (size_t i = 1; i < state.size() && state[i].rfind("  ", 0) == 0; ++i)  // the orders family comes first
        if (std::regex_match(state[i], found, row)) replayed[found[1]] = found[2];
    EXPECT_EQ(replayed, shown);
}
#endif

#ifdef KESTRIX_SIM_PATH

// kestrix-sim --replay: a session recorded as above goes through `kestrix-logcat --json` into the
// simulator, and a new host that logs in (as another user) and sends the same requests reaches
// the book the recording's engine had, though nothing in the replaying simulator trades.
namespace {

const std::string kLogcat = KESTRIX_LOGCAT_PATH;
const std::string kSim = KESTRIX_SIM_PATH;

// The host's side of the session: the same requests whether a simulator trades or a recording
// answers. `market` moves the market where a simulator trades; a recording pushes what followed.
class ReplayHost {
public:
    explicit ReplayHost(std::function<void()> market) : market_(std::move(market)) {}

    void Trade(int ssmPort, int itsPort, const char* user, const char* password) {
        ASSERT_EQ(engine.Start(0), 1);
        CAction_CreatSession login;
        login.m_userId = user;
        login.m_password = password;
        ASSERT_EQ(engine.Login(login, "127.0.0.1", ssmPort, "127.0.0.1", itsPort, "", 0), 1);
        ASSERT_FALSE(login.m_retSessionId.IsEmpty()) << login.m_errorText.ToStdString();
        CAction_QueryAccount account;
        account.m_account = kAccount;
        Query(account);
        CAction_AddOrder limit = LimitBuy();
        Place(limit);
        CAction_AddStopOrder stop = StopSell();
        Place(stop);
        if (market_) market_();  // the fill is a push: the host only waits for it
        ASSERT_TRUE(WaitUntil([&] { return OrderHas("100001", "status=3"); }, 5000)) << StateText(engine);
        CAction_CancelOrder cancel;
        cancel.m_orderId = "100002";
        engine.DoBlockAction(cancel);
        ASSERT_TRUE(WaitUntil([&] { return OrderHas("100002", "status=4"); }, 5000)) << StateText(engine);
        CAction_QueryPosition positions;
        positions.m_account = kAccount;
        Query(positions);
        CAction_QueryTrade fills;
        fills.m_account = kAccount;
        Query(fills);
    }

    // The families' rows; the change counters count receives, which a replay may join or cut
    // differently.
    std::string Book() {
        std::string book;
        for (const std::string& line : Lines(StateText(engine)))
            if (!line.starts_with("counters:")) book += line + "\n";
        return book;
    }

    CKestrix engine;

private:
    void Query(CAction& action) {
        KxOutcome outcome{};
        engine.DoBlockActionOutcome(action, outcome);
        ASSERT_EQ(outcome.kind, KX_OUTCOME_ANSWERED) << "type " << action.GetActionType();
    }
    void Place(CAction& action) {
        const size_t before = FamilyRowTexts(engine, KX_ORDERS).size();
        engine.DoBlockAction(action);
        ASSERT_TRUE(WaitUntil([&] { return FamilyRowTexts(engine, KX_ORDERS).size() > before; }, 5000));
    }
    bool OrderHas(const std::string& orderNo, const std::string& field) {
        return FindOrderRow(engine, orderNo).text.find(field) != std::string::npos;
    }

    std::function<void()> market_;
};

// A kestrix-sim process replaying a session; the ports and the replay's line come from its
// start-up output.
struct ReplayingSim {
    ReplayingSim(const std::string& folder, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--ssm-port=0", "--its-port=0", "--curr-port=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        child = std::make_unique<ChildProcess>(kSim, args, folder + "sim.out", folder + "sim.err");
        const std::regex line("SSM 127\\.0\\.0\\.1:(\\d+), ITS 127\\.0\\.0\\.1:(\\d+), .*\\n(kestrix-sim: replaying .*)\\n");
        std::smatch found;
        for (int wait = 0; wait < 500 && !std::regex_search(out, found, line); ++wait) {
            KxSleep(20);
            out = ReadFileBytes(folder + "sim.out");
        }
        if (found.empty()) return;
        ssmPort = std::stoi(found[1]);
        itsPort = std::stoi(found[2]);
        banner = found[3];
    }
    std::unique_ptr<ChildProcess> child;
    std::string out;
    std::string banner;
    int ssmPort = 0;
    int itsPort = 0;
};

}  // namespace

TEST(SimReplay, ARecordedSessionReplayedToANewHostGivesTheBookTheRecordingHad) {
    TempFolder recorded, replayed, scratch;
    std::string before;
    {
        ASSERT_EQ(CKestrix::SetLogFolder(recorded.Path().c_str()), 1);
        kxsim::Simulator sim(DeskOptions());
        ASSERT_TRUE(sim.Start());
        ReplayHost host([&sim] { ASSERT_TRUE(sim.SetPrice("FUTA", "4498.00")); });
        ASSERT_NO_FATAL_FAILURE(host.Trade(sim.Port(kxsim::kSsm), sim.Port(kxsim::kIts), kUser, kPassword));
        before = host.Book();
        host.engine.Stop();
    }
    RunResult json = RunToEnd(kLogcat, {"--json", LogFileIn(recorded.Path())}, scratch.Path());
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string session = scratch.Path() + "session.jsonl";
    WriteFileBytes(session, json.out);

    ASSERT_EQ(CKestrix::SetLogFolder(replayed.Path().c_str()), 1);
    ReplayingSim sim(scratch.Path(), {"--replay", session, "--speed=0"});
    ASSERT_NE(sim.ssmPort, 0) << sim.out << ReadFileBytes(scratch.Path() + "sim.err");
    EXPECT_NE(sim.banner.find("received lines and"), std::string::npos) << sim.banner;
    ReplayHost host(nullptr);
    // Another user than the recording's: the session reply names the host's own.
    ASSERT_NO_FATAL_FAILURE(host.Trade(sim.ssmPort, sim.itsPort, "desk8", "any password"))
        << ReadFileBytes(scratch.Path() + "sim.err");
    std::string book = host.Book();
    const std::string hostUser = " user_id=desk8 ";
    const size_t user = book.find(hostUser);
    ASSERT_NE(user, std::string::npos) << book;
    book.replace(user, hostUser.size(), std::string(" user_id=") + kUser + " ");
    EXPECT_EQ(book, before);
    host.engine.Stop();
    sim.child->Stop();
    CKestrix::SetLogFolder(nullptr);
}

#endif  // KESTRIX_SIM_PATH
