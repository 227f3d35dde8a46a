// The simulator's replay of a recorded session: the logcat JSON lines read into steps (gaps from
// the stamps and ticks, notes and pings left out, the first session only), and the player that
// answers each recorded request once the new host has sent it, with the pushes between, paced
// by the recorded gaps and the speed, or at once with speed 0.
#include <gtest/gtest.h>

#include <sstream>

#include "cipher/SessionCipher.h"
#include "sim/EventLoop.h"
#include "sim/ReplayPlayer.h"
#include "sim/ReplayScript.h"
#include "sim/Simulator.h"
#include "tests/support/CipherClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace {

using std::chrono::milliseconds;
using Step = kxsim::ReplayStep;

// One record as `kestrix-logcat --json` prints it.
std::string Record(const char* stamp, uint32_t tick, const char* direction, const char* server, std::string text) {
    // Escapes just CR, LF and the quote. A backslash or other control character in the text would
    // go out raw, so a test that needs those writes its JSON line by hand.
    std::string quoted;
    for (char c : text) {
        if (c == '\r') quoted += "\\r";
        else if (c == '\n') quoted += "\\n";
        else if (c == '"') quoted += "\\\"";
        else quoted += c;
    }
    return std::string("{\"stamp\":\"") + stamp + "\",\"tick\":" + std::to_string(tick) + ",\"direction\":\"" +
           direction + "\",\"server\":\"" + server + "\",\"text\":\"" + quoted +
           "\",\"file\":\"20260102.mrs\",\"offset\":0}\n";
}

// Reads lines that must be good. EXPECT is used because ASSERT cannot return from a function with
// a result, so after a failed read the caller still gets the script, and tests check the step
// count before they index.
kxsim::ReplayScript Script(const std::string& lines) {
    kxsim::ReplayScript script;
    std::istringstream in(lines);
    std::string error;
    EXPECT_TRUE(script.Read(in, error)) << error;
    return script;
}

// The log holds *** in the password's place; the player tests log in with a real word there and
// must still match this request.
const std::string kLogin = "login|13|desk7|21|***|157|Internet|115|";
const std::string kSession = "session|39|0|0|S1|13|desk7|191|DESK701|";
const std::string kImage = "image|ORD_1|6|100001|0|FUTA|5|1|";
const std::string kFill = "image|ORD_2|6|100001|0|FUTA|5|3|";

// A session as the log holds it: a note, the login and its reply, an order and its image,
// then a fill pushed 400 ms later and a query answered.
std::string RecordedSession() {
    // Ticks are in milliseconds: the session reply comes 5030 - 5010 = 20 after the login and the
    // fill 6420 - 6020 = 400 after its image. One record ends in CR LF and one holds a CR LF
    // inside, so both treatments of line ends are covered.
    return Record("2026-01-02 10:00:00", 5000, "note", "", "ssm(127.0.0.1:7001) net status:OK") +
           Record("2026-01-02 10:00:00", 5010, "sent", "ssm", kLogin) +
           Record("2026-01-02 10:00:00", 5030, "received", "ssm", kSession + "\r\n") +
           Record("2026-01-02 10:00:00", 5100, "sent", "its", "ping|") +
           Record("2026-01-02 10:00:01", 6000, "sent", "its", "ORD|add|0|FUTA|4|1|") +
           Record("2026-01-02 10:00:01", 6020, "received", "its", kImage) +
           Record("2026-01-02 10:00:01", 6420, "received", "curr", kFill) +
           Record("2026-01-02 10:00:02", 7000, "sent", "its", "queryaccount|10|DESK701|") +
           Record("2026-01-02 10:00:02", 7005, "received", "its", "queryaccount|155|1|\r\nimage|ACCT1|23|USD|");
}

TEST(ReplayScript, ReadsTheRecordsIntoWaitsAndMessagesWithTheirGaps) {
    const kxsim::ReplayScript script = Script(RecordedSession());
    struct Expected {
        Step::Kind kind;
        int server;
        std::string key;
        std::string text;
        int64_t gapMs;
    };
    // Each gap runs from the previous kept step, not from a record left out: the order waits 6000
    // - 5030 = 970, not the 900 since the ping at 5100. The first step has gap 0 although the note
    // stands 10 ms before it.
    const Expected expected[] = {
        {Step::kAwait, kxsim::kSsm, "login", kLogin, 0},
        {Step::kSend, kxsim::kSsm, "", kSession, 20},  // the trailing CR LF is logcat's to drop
        {Step::kAwait, kxsim::kIts, "ORD|add", "ORD|add|0|FUTA|4|1|", 970},  // the ping is left out
        {Step::kSend, kxsim::kIts, "", kImage, 20},
        {Step::kSend, kxsim::kIts, "", kFill, 400},  // quotes read as ITS
        {Step::kAwait, kxsim::kIts, "queryaccount", "queryaccount|10|DESK701|", 580},
        {Step::kSend, kxsim::kIts, "", "queryaccount|155|1|\r\nimage|ACCT1|23|USD|", 5},
    };
    // Must stop the test on a mismatch, since the loop below indexes the steps by the size of the
    // expected table.
    ASSERT_EQ(script.Steps().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Step& step = script.Steps()[i];
        EXPECT_EQ(step.kind, expected[i].kind) << "step " << i;
        EXPECT_EQ(step.server, expected[i].server) << "step " << i;
        EXPECT_EQ(step.key, expected[i].key) << "step " << i;
        EXPECT_EQ(step.text, expected[i].text) << "step " << i;
        EXPECT_EQ(step.gapMs, expected[i].gapMs) << "step " << i;
    }
    // The user name comes from the recorded login; the player needs it to put the new host's user
    // into the replies.
    EXPECT_EQ(script.RecordedUser(), "desk7");
    EXPECT_EQ(script.Sessions(), 1);
}

TEST(ReplayScript, GapsComeFromTheStampsWhereTheTicksDisagree) {
    struct Case {
        const char* what;
        const char* secondStamp;
        uint32_t secondTick;
        int64_t gapMs;
    };
    // Stamps count whole seconds, so a tick difference is believed only if it fits between them.
    // 1250 - 1000 = 250 fits an equal stamp, 1500 does not and gives 0. A tick going from 1000 to
    // 10 gives way to the stamps' 2000 ms, and a stamp a minute back gives 0, never a negative
    // wait. Across midnight equal ticks yield to 14 hours and a second, 50401000 ms.
    const Case cases[] = {
        {"the tick inside the stamp's second", "2026-01-02 10:00:00", 1250, 250},
        {"the tick past the stamp's second", "2026-01-02 10:00:00", 2500, 0},
        {"another writer's tick, two seconds on", "2026-01-02 10:00:02", 10, 2000},
        {"a clock set back", "2026-01-02 09:59:00", 1100, 0},
        {"across midnight", "2026-01-03 00:00:01", 1000, 1000 * (14 * 3600 + 1)},
    };
    for (const Case& c : cases) {
        // Neither record is a login, so this also shows that a log starting in mid-session still
        // yields steps.
        const kxsim::ReplayScript script =
            Script(Record("2026-01-02 10:00:00", 1000, "received", "its", kImage) +
                   Record(c.secondStamp, c.secondTick, "received", "its", kFill));
        ASSERT_EQ(script.Steps().size(), 2u) << c.what;
        EXPECT_EQ(script.Steps()[1].gapMs, c.gapMs) << c.what;
    }
}

TEST(ReplayScript, KeepsTheFirstSessionAndRefusesLinesThatAreNoRecords) {
    // The logout and its reply add two steps to the seven of the session, which makes the nine
    // expected below.
    const std::string logout = Record("2026-01-02 10:00:03", 8000, "sent", "ssm", "logout|0|S1|13|desk7|") +
                               Record("2026-01-02 10:00:03", 8010, "received", "ssm", "logout|39|0|");
    // The blank line between the sessions is skipped without an error. The second login raises the
    // session count, but its records add no steps.
    const kxsim::ReplayScript two =
        Script(RecordedSession() + logout + "\n" + Record("2026-01-02 10:05:00", 9000, "sent", "ssm", kLogin) +
               Record("2026-01-02 10:05:00", 9020, "received", "ssm", kSession));
    EXPECT_EQ(two.Sessions(), 2);
    EXPECT_EQ(two.Steps().size(), 9u) << "the first session with its logout";
    EXPECT_EQ(two.Steps().back().text, "logout|39|0|");

    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {"not json\n", "line 1: not a JSON object (at character 1)"},
        {"{\"stamp\":\"2026-01-02 10:00:00\",\"tick\":1}x\n", "line 1: text after the object"},
        {"{\"stamp\":\"2026-01-02\",\"tick\":1}\n", "line 1: not a log record (stamp and tick missing or bad)"},
        {"{\"stamp\":\"2026-01-02 10:00:00\"}\n", "line 1: not a log record"},
        {"{\"text\":\"\\q\"}\n", "line 1: the value of \"text\" does not read"},
        {"\n{\"text\":\"\\ud800\"}\n", "line 2: the value of \"text\" does not read"},
        {"{\"tick\":1,}\n", "line 1: a field name must be a string"},
    };
    for (const Case& c : cases) {
        // A fresh script for each case, so that nothing read before one failure can affect the
        // next.
        kxsim::ReplayScript script;
        std::istringstream in(c.line);
        std::string error;
        EXPECT_FALSE(script.Read(in, error)) << c.line;
        EXPECT_TRUE(error.starts_with(c.error)) << c.line << " gave " << error;
    }
    std::string error;
    EXPECT_FALSE(kxsim::ReplayScript().ReadFile("/nonexistent/session.jsonl", error));
    EXPECT_EQ(error, "cannot read /nonexistent/session.jsonl");
}

TEST(ReplayScript, TextEscapesReadAsTheBytesTheyStandFor) {
    const std::string line = "{\"stamp\":\"2026-01-02 10:00:00\",\"tick\":5,\"direction\":\"received\","
                             "\"server\":\"its\",\"text\":\"a\\u0001\\\"b\\\\c\\/\\t\\u00e9\\ud83d\\ude00\"}\n";
    const kxsim::ReplayScript script = Script(line);
    ASSERT_EQ(script.Steps().size(), 1u);
    EXPECT_EQ(script.Steps()[0].text, "a\x01\"b\\c/\t\xC3\xA9\xF0\x9F\x98\x80");
}

// The player's messages by connection, as the loop would deliver them.
std::vector<std::string> Texts(const kxsim::Outbox& out, int conn) {
    // Keeps the order of the outbox and removes nothing from it, so a test that wants just the new
    // messages must clear the outbox first.
    std::vector<std::string> texts;
    for (const kxsim::Outgoing& message : out)
        if (message.conn == conn) texts.push_back(message.bytes);
    return texts;
}

// The numbers are the test's own choice and need only differ, so that Texts can tell the two
// connections apart.
constexpr int kSsmConn = 1;
constexpr int kItsConn = 2;

TEST(ReplayPlayer, AtSpeedZeroEachReplyFollowsItsRequestAndThePushesGoAtOnce) {
    kxsim::ReplayPlayer player(Script(RecordedSession()), 0);
    player.Face(kxsim::kSsm).OnOpened(kSsmConn);
    player.Face(kxsim::kIts).OnOpened(kItsConn);
    kxsim::Outbox out;
    player.RunDue(kxsim::SimTime::clock::now(), out);
    EXPECT_TRUE(out.empty()) << "nothing before the host's login";

    // The host logs in as another user, and asks for the account before it places the order.
    player.Face(kxsim::kSsm).OnLine(kSsmConn, kxsim::RequestLine::Parse("login|13|desk8|21|pw|157|Internet|115|"), out);
    // The reply names desk8 where the recording has desk7, while the account DESK701 stays as
    // recorded. It is in the outbox straight from OnLine, without RunDue, and with the CR LF that
    // reading had dropped.
    EXPECT_EQ(Texts(out, kSsmConn), (std::vector<std::string>{"session|39|0|0|S1|13|desk8|191|DESK701|\r\n"}));
    // The query comes ahead of its turn. The player has to remember it, because the host will not
    // send it again once the order is answered.
    player.Face(kxsim::kIts).OnLine(kItsConn, kxsim::RequestLine::Parse("queryaccount|10|DESK701|"), out);
    player.Face(kxsim::kIts).OnLine(kItsConn, kxsim::RequestLine::Parse("ping|"), out);
    EXPECT_TRUE(Texts(out, kItsConn).empty()) << "the recording answers the order first";
    EXPECT_FALSE(player.NextDue()) << "waiting for a request is no timer";

    player.Face(kxsim::kIts).OnLine(kItsConn, kxsim::RequestLine::Parse("ORD|add|0|FUTA|4|1|"), out);
    // The order alone releases three messages: its image, the fill pushed after it, and the answer
    // to the query that was already waiting. The CR LF inside that last answer stays, and it goes
    // out as one message.
    EXPECT_EQ(Texts(out, kItsConn), (std::vector<std::string>{kImage + "\r\n", kFill + "\r\n",
                                                               "queryaccount|155|1|\r\nimage|ACCT1|23|USD|\r\n"}));
    EXPECT_TRUE(player.Finished());
}

TEST(ReplayPlayer, PacesTheGapsByTheSpeedAndHoldsAMessageUntilItsServerHasAConnection) {
    struct Case {
        double speed;
        int dueMs;  // the fill after the image
    };
    // The recorded gap of 400 ms divided by the speed: 400 / 2 = 200 and 400 / 0.5 = 800.
    const Case cases[] = {{1, 400}, {2, 200}, {0.5, 800}};
    for (const Case& c : cases) {
        kxsim::ReplayPlayer player(Script(RecordedSession()), c.speed);
        player.Face(kxsim::kSsm).OnOpened(kSsmConn);
        kxsim::Outbox out;
        player.Face(kxsim::kSsm).OnLine(kSsmConn, kxsim::RequestLine::Parse(kLogin), out);
        // The order is taken while the session reply is still waiting out its 20 ms, and before
        // OnOpened has been called for ITS, so the request counts but its image has nowhere to go.
        player.Face(kxsim::kIts).OnLine(kItsConn, kxsim::RequestLine::Parse("ORD|add|0|FUTA|4|1|"), out);
        const kxsim::SimTime asked = kxsim::SimTime::clock::now();
        // Time is passed in rather than slept. Five seconds is well past the gaps of the session
        // reply and the image even at half speed, so what is still missing lacks a connection, not
        // time.
        player.RunDue(asked + milliseconds(5000), out);
        EXPECT_EQ(Texts(out, kSsmConn), (std::vector<std::string>{kSession + "\r\n"})) << c.speed;
        EXPECT_TRUE(Texts(out, kItsConn).empty()) << "no ITS connection yet";
        out.clear();
        // A message held for a connection sets no timer; OnOpened below is what gives it a due
        // time again.
        EXPECT_FALSE(player.NextDue()) << c.speed;

        player.Face(kxsim::kIts).OnOpened(kItsConn);
        ASSERT_TRUE(player.NextDue());
        player.RunDue(*player.NextDue(), out);  // the image's gap has passed
        EXPECT_EQ(Texts(out, kItsConn), (std::vector<std::string>{kImage + "\r\n"})) << c.speed;
        const kxsim::SimTime sentImage = *player.NextDue() - milliseconds(c.dueMs);
        out.clear();
        player.RunDue(sentImage + milliseconds(c.dueMs - 1), out);
        EXPECT_TRUE(out.empty()) << "the fill is not due yet at speed " << c.speed;
        player.RunDue(sentImage + milliseconds(c.dueMs), out);
        EXPECT_EQ(Texts(out, kItsConn), (std::vector<std::string>{kFill + "\r\n"})) << c.speed;
    }
}

// The whole simulator on a replay file, in cipher mode: the recording answers the login and the
// order through TLS as the broker's servers would; a file with nothing to play is refused.
TEST(ReplayPlayer, TheSimulatorPlaysAFileInCipherModeAndRefusesAnEmptyOne) {
    TempFolder folder;
    WriteFileBytes(folder.Path() + "session.jsonl", RecordedSession());
    // A valid record, but notes make no steps, so this file reads well and still has nothing to
    // play.
    WriteFileBytes(folder.Path() + "notes.jsonl", Record("2026-01-02 10:00:00", 1, "note", "", "log opened"));
    const TestCertificates certs = MakeTestCertificates();
    kxsim::SimOptions options;
    options.cipher = true;
    options.certificatePem = certs.serverCertPem;
    options.keyPem = certs.serverKeyPem;
    options.replayFile = folder.Path() + "session.jsonl";
    // No pacing, so the clients below need not wait out the recorded gaps.
    options.replaySpeed = 0;
    kxsim::Simulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    // Must stop the test on null, as the next line calls through the pointer. The three awaited
    // requests are the login, the order and the account query.
    ASSERT_NE(sim.Replay(), nullptr);
    EXPECT_EQ(sim.Replay()->Count(Step::kAwait), 3u);
    // Set before the clients are made, so that their TLS connections can accept the test
    // certificate; it is cleared again once they are done so it does not carry over into other
    // tests.
    CipherSetTrustPem(certs.caPem);
    CipherClient ssm(sim.Port(kxsim::kSsm));
    CipherClient its(sim.Port(kxsim::kIts));
    ssm.Send("login|13|desk7|21|pw|157|Internet|115|\n");
    EXPECT_EQ(ssm.Read(1), (std::vector<std::string>{kSession + "\r\n"})) << ssm.Error();
    its.Send("ORD|add|0|FUTA|4|1|\n");
    // The fill recorded from curr arrives on the ITS connection behind the image. The account
    // query is never sent here, so the simulator is stopped with the recording unfinished.
    EXPECT_EQ(its.Read(2), (std::vector<std::string>{kImage + "\r\n", kFill + "\r\n"})) << its.Error();
    CipherClearTrust();
    sim.Stop();

    kxsim::SimOptions empty;
    empty.replayFile = folder.Path() + "notes.jsonl";
    kxsim::Simulator nothing(empty);
    // The refusal comes from Start, not from the constructor, and the message names the replay
    // file.
    EXPECT_FALSE(nothing.Start(&error));
    EXPECT_EQ(error, folder.Path() + "notes.jsonl: no line sent or received to replay");
}

}  // namespace
