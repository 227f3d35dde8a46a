// The built kestrix-sim program, run as its own process and driven from this one: its command
// line, every control command over TCP, the bad commands, and what a bare ITS and curr client
// sees when the controller moves the market or fills an order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <thread>

#include "kestrix/Version.h"
#include "sim/LoopbackListener.h"
#include "tests/sim/ControlClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempFolder.h"

namespace {

#ifdef KESTRIX_SIM_PATH
const std::string kSim = KESTRIX_SIM_PATH;

// A kestrix-sim process on free ports with a control port; the ports come from its start-up line.
class SimProgram : public ::testing::Test {
protected:
    void SetUp() override { Launch({}); }

    // Starts the program with `extra` options after the usual ones, reads its ports and connects
    // the controller.
    void Launch(const std::vector<std::string>& extra) {
        std::vector<std::string> args{
            "--ssm-port=0", "--its-port", "0", "--curr-port=0", "--control=0", "--tick-ms=0", "--clock=20240102090000"};
        args.insert(args.end(), extra.begin(), extra.end());
        child_ = std::make_unique<ChildProcess>(kSim, args, folder_.Path() + "sim.out", folder_.Path() + "sim.err");
        ASSERT_TRUE(child_->Started());
        const std::regex line(
            "SSM 127\\.0\\.0\\.1:(\\d+), ITS 127\\.0\\.0\\.1:(\\d+), curr 127\\.0\\.0\\.1:(\\d+), plain mode, "
            "control 127\\.0\\.0\\.1:(\\d+)\\n");
        std::smatch ports;
        std::string out;
        for (int wait = 0; wait < 500 && !std::regex_search(out, ports, line); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            out = ReadFileBytes(folder_.Path() + "sim.out");
        }
        ASSERT_FALSE(ports.empty()) << "no start-up line: " << out << ReadFileBytes(folder_.Path() + "sim.err");
        ssmPort_ = std::stoi(ports[1]);
        itsPort_ = std::stoi(ports[2]);
        currPort_ = std::stoi(ports[3]);
        controlPort_ = std::stoi(ports[4]);
        control_ = std::make_unique<ControlClient>(controlPort_);
        ASSERT_TRUE(control_->Connected());
    }

    // demo logged in on SSM and verified on ITS; the ITS client then follows DEMO001.
    void LogIn() {
        ssm_ = std::make_unique<RawClient>(ssmPort_);
        its_ = std::make_unique<RawClient>(itsPort_);
        curr_ = std::make_unique<RawClient>(currPort_);
        ssm_->Send("login|13|demo|21|demo|157|Internet|115|x\n");
        std::vector<std::string> session = ssm_->Read(1);
        ASSERT_EQ(session.size(), 1u);
        ASSERT_EQ(session[0].rfind("session|39|0|0|", 0), 0u) << session[0];
        std::string sid = session[0].substr(15, session[0].find('|', 15) - 15);
        its_->Send("ITS|verify|0|" + sid + "|13|demo|\n");
        ASSERT_EQ(its_->Read(1).size(), 1u);
    }
    // Places a limit order and returns its image.
    std::string Place(const std::string& side, int lots, const std::string& price) {
        its_->Send("ORD|add|0|FUTA|10|DEMO001|11|" + side + "|4|" + std::to_string(lots) + "|3|" + price +
                   "|40|2|191|x|400|Z|510|y|\n");
        std::vector<std::string> image = its_->Read(1);
        return image.empty() ? "" : image[0];
    }

    TempFolder folder_;
    std::unique_ptr<ChildProcess> child_;
    int ssmPort_ = 0, itsPort_ = 0, currPort_ = 0, controlPort_ = 0;
    std::unique_ptr<ControlClient> control_;
    std::unique_ptr<RawClient> ssm_, its_, curr_;
};

// One step of a control session: the command and a pattern its answer must match whole.
struct Step {
    const char* command;
    const char* answer;
};

// Every command, in an order that lets each one show its effect in its answer or in the next.
// Order 100001 buys 3 FUTA at 4490.00 and 100002 sells 1 at 4510.00 before the script starts.
const Step kEveryCommand[] = {
    {"help", "ok help quit ports price move step .* received sent clear-traffic restart"},
    {"HELP fill", "ok fill ORDER \\[LOTS \\[PRICE\\]\\]: .+"},
    {"ports", "ok ssm \\d+ its \\d+ curr \\d+ control \\d+"},
    {"price FUTA", "ok 4500\\.00"},
    {"price FUTA 4495.00", "ok 4495\\.00"},
    {"move FUTA +2", "ok 4495\\.50"},
    {"move FUTA -2", "ok 4495\\.00"},
    {"liquidity FUTA 0", "ok"},
    {"step 1", "ok"},
    {"price FUTA 4495.00", "ok 4495\\.00"},
    {"clock 20240102093000", "ok 20240102093000"},
    {"advance 30", "ok 20240102093030"},
    {"orders DEMO001", "ok 100001 100002"},
    {"status 100001", "ok 1 0 3"},
    {"fill 100001 1", "ok 2 1"},
    {"fill 100001 1 4480.00", "ok 2 2"},
    {"fill 100001", "ok 3 3"},
    {"position DEMO001 FUTA", "ok 5"},
    {"fills DEMO001", "ok 3, \\d+ 100001 0 1 4490\\.00, \\d+ 100001 0 1 4480\\.00, \\d+ 100001 0 1 4490\\.00"},
    {"fills DEMO002", "ok 0"},
    {"money DEMO001 USD", "ok 155 -?[\\d.]+ 156 -?[\\d.]+ 185 [\\d.]+ 186 -?[\\d.]+ 604 -?[\\d.]+ 606 [\\d.]+ 607 -?[\\d.]+ "
                          "468 -?[\\d.]+ 996 [\\d.]+"},
    {"cancel 100002", "ok 4"},
    {"status 100002", "ok 4 0 1"},
    {"connections its", "ok 1"},
    {"received its ORD|add|", "ok 2 ORD\\|add\\|0\\|FUTA\\|10\\|DEMO001\\|11\\|1\\|.*"},
    {"sent its image|ORD_", "ok \\d+ image\\|ORD_\\d+\\|6\\|100002\\|.*\\|5\\|4\\|.*"},
    {"clear-traffic", "ok"},
    {"received its", "ok 0"},
    {"split-at curr 5 9", "ok"},
    {"split-every curr 0", "ok"},
    {"delay curr 0", "ok"},
    {"close-after-reply curr", "ok"},
    {"reset-after-reply curr", "ok"},
    {"mute curr", "ok"},
    {"unmute curr", "ok"},
    {"pause curr", "ok"},
    {"resume curr", "ok"},
    {"garbage curr 8", "ok"},
    {"overlong curr 100", "ok"},
    {"unknown curr", "ok"},
    {"send curr update|X|1|2|", "ok"},
    {"send-raw curr raw\\x7c\\r\\n", "ok"},
    {"clear curr", "ok"},
    {"fail its 130 position no data today", "ok"},
    {"kick demo", "ok"},
    {"kick demo", "error demo is not logged in"},
    {"close ssm", "ok \\d+"},
    {"reset its", "ok 1"},
    {"restart 0", "ok"},
    {"quit", "ok bye"},
};

TEST_F(SimProgram, AnswersEveryCommand) {
    LogIn();
    ASSERT_NE(Place("0", 3, "4490.00").find("|6|100001|"), std::string::npos);
    ASSERT_NE(Place("1", 1, "4510.00").find("|6|100002|"), std::string::npos);
    for (const Step& step : kEveryCommand) {
        std::string answer = control_->Ask(step.command);
        EXPECT_TRUE(std::regex_match(answer, std::regex(step.answer)))
            << step.command << "\n  answer: " << answer << "\n  wanted: " << step.answer;
    }
    EXPECT_TRUE(control_->WaitClosed());
}

TEST_F(SimProgram, RefusesBadCommandsWithTheirReason) {
    LogIn();
    ASSERT_NE(Place("0", 3, "4490.00").find("|6|100001|"), std::string::npos);
    const Step cases[] = {
        {"frob", "error unknown command: frob \\(try help\\)"},
        {"help frob", "error unknown command: frob"},
        {"fill", "error usage: fill ORDER \\[LOTS \\[PRICE\\]\\]"},
        {"fill 100001 1 4490.00 extra", "error usage: fill ORDER \\[LOTS \\[PRICE\\]\\]"},
        {"quit now", "error usage: quit"},
        {"close", "error usage: close SERVER"},
        {"close nowhere", "error unknown server: nowhere"},
        {"fill 999999", "error unknown order: 999999"},
        {"fill 100001 0", "error bad LOTS: 0 \\(1 to 1000000\\)"},
        {"fill 100001 4", "error lots must be from 1 to 3"},
        {"fill 100001 1 4490.10", "error price must be a positive multiple of the tick size"},
        {"fill 100001 1 cheap", "error bad price for FUTA: cheap"},
        {"status 424242", "error unknown order: 424242"},
        {"money DEMO001 EUR", "error unknown account or currency: DEMO001 EUR"},
        {"money NOBODY USD", "error unknown account or currency: NOBODY USD"},
        {"fills", "error usage: fills ACCOUNT"},
        {"price FUTZ", "error unknown contract: FUTZ"},
        {"price FUTA -1", "error bad price for FUTA: -1"},
        {"move FUTA up", "error bad TICKS: up \\(-1000000 to 1000000\\)"},
        {"liquidity FUTZ 1", "error unknown contract: FUTZ"},
        {"clock 20241301000000", "error bad stamp: 20241301000000 \\(YYYYMMDDHHMMSS\\)"},
        {"delay its -5", "error bad MS: -5 \\(0 to 600000\\)"},
        {"split-at its 0", "error bad POS: 0 \\(1 to \\d+\\)"},
        {"send its a\\q", "error bad escape at byte 2 .*"},
        {"kick nobody", "error nobody is not logged in"},
        {"restart soon", "error bad MS: soon \\(0 to 600000\\)"},
    };
    for (const Step& step : cases) {
        std::string answer = control_->Ask(step.command);
        EXPECT_TRUE(std::regex_match(answer, std::regex(step.answer)))
            << step.command << "\n  answer: " << answer << "\n  wanted: " << step.answer;
    }
    // None of them changed anything: the order is as it was and the client is still served.
    EXPECT_EQ(control_->Ask("status 100001"), "ok 1 0 3");
    EXPECT_EQ(control_->Ask("price FUTA"), "ok 4500.00");
    EXPECT_EQ(control_->Ask("cancel 100001"), "ok 4");
    EXPECT_EQ(control_->Ask("cancel 100001"), "error order 100001 is no longer working");
}

// No engine: a bare ITS client and a bare curr client see the pushes a market move and a broker
// fill cause, as a host's engine would receive them.
TEST_F(SimProgram, PriceMovesAndFillsArePushedToTheClients) {
    LogIn();
    ASSERT_NE(Place("0", 1, "4490.00").find("|5|1|"), std::string::npos);
    ASSERT_EQ(control_->Ask("price FUTA 4490.00"), "ok 4490.00");
    std::vector<std::string> quote = curr_->Read(1);
    ASSERT_EQ(quote.size(), 1u);
    EXPECT_EQ(quote[0].rfind("update|FUTA|1|4490.00|2|0.25|", 0), 0u) << quote[0];
    std::vector<std::string> pushes = its_->Read(3);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_NE(pushes[0].find("|6|100001|"), std::string::npos) << pushes[0];
    EXPECT_NE(pushes[0].find("|5|3|"), std::string::npos) << pushes[0];
    EXPECT_EQ(pushes[1].rfind("update|POS_DEMO001_FUTA|1|3|2|", 0), 0u) << pushes[1];
    EXPECT_EQ(pushes[2].rfind("image|ACCT1|23|USD|", 0), 0u) << pushes[2];

    ASSERT_NE(Place("1", 2, "4520.00").find("|6|100002|"), std::string::npos);
    ASSERT_EQ(control_->Ask("fill 100002 1 4520.00"), "ok 2 1");
    pushes = its_->Read(3);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_NE(pushes[0].find("|5|2|"), std::string::npos) << pushes[0];
    EXPECT_NE(pushes[0].find("|34|1|"), std::string::npos) << pushes[0];
    EXPECT_EQ(pushes[1], "update|POS_DEMO001_FUTA|1|2|2|4490.00|3|4520.00|33|2|");

    ASSERT_EQ(control_->Ask("move FUTA -4"), "ok 4489.00");
    quote = curr_->Read(1);
    ASSERT_EQ(quote.size(), 1u);
    EXPECT_EQ(quote[0].rfind("update|FUTA|1|4489.00|", 0), 0u) << quote[0];
}

TEST_F(SimProgram, AMegabyteLineClosesOnlyItsController) {
    LogIn();
    ControlClient other(controlPort_);
    ASSERT_EQ(other.Ask("price FUTA"), "ok 4500.00");
    std::thread writer([this] { control_->Send("send its " + std::string(1 << 20, 'A') + "\n"); });
    EXPECT_EQ(control_->ReadLine(), std::optional<std::string>("error line too long (at most 65536 bytes)"));
    EXPECT_TRUE(control_->WaitClosed());
    writer.join();
    EXPECT_EQ(other.Ask("price FUTA 4490.25"), "ok 4490.25");  // the other controller goes on
    its_->Send("ITS|position|10|DEMO001|\n");
    EXPECT_EQ(its_->Read(1), std::vector<std::string>{"position|1/1|0|FUTA|4|2|115|4490.00|"});
    EXPECT_EQ(its_->Read(1, 200), std::vector<std::string>{});  // nothing of the long line was sent
}

TEST_F(SimProgram, AConnectionClosedMidCommandHasNoEffect) {
    control_->Send("price FUTA 4400.00");  // no end of line
    control_->Close();
    ControlClient next(controlPort_);
    EXPECT_EQ(next.Ask("price FUTA"), "ok 4500.00");
}

TEST_F(SimProgram, ServesEightControllersAndRefusesANinth) {
    std::vector<std::unique_ptr<ControlClient>> controllers;
    for (int i = 1; i < 8; ++i) controllers.push_back(std::make_unique<ControlClient>(controlPort_));
    // Each controller's command is applied whole, one after the other: the price climbs a tick each.
    const char* const kPrices[] = {"4500.25", "4500.50", "4500.75", "4501.00", "4501.25", "4501.50", "4501.75"};
    for (size_t i = 0; i < controllers.size(); ++i) {
        EXPECT_EQ(controllers[i]->Ask("move FUTA +1"), std::string("ok ") + kPrices[i]) << "controller " << i + 2;
    }
    EXPECT_EQ(control_->Ask("move FUTA +1"), "ok 4502.00");

    ControlClient ninth(controlPort_);
    EXPECT_EQ(ninth.ReadLine(), std::optional<std::string>("error too many controllers (at most 8)"));
    EXPECT_TRUE(ninth.WaitClosed());

    controllers.back()->Close();  // a place comes free
    std::string answer;
    for (int attempt = 0; attempt < 100 && answer != "ok 4502.00"; ++attempt) {
        ControlClient next(controlPort_);
        answer = next.Ask("price FUTA", 1000);
        if (answer != "ok 4502.00") std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(answer, "ok 4502.00");
}

// A simulator with a state file, killed (SIGKILL: no chance to save on the way out) in the middle
// of a day and started again on the same file, takes up its book, positions, prices and order
// numbers where they were.
class SimProgramWithState : public SimProgram {
protected:
    void SetUp() override { Launch({"--state=" + StatePath()}); }
    std::string StatePath() const { return folder_.Path() + "sim.state"; }
    // The file is rewritten whole shortly after each change; waits until it holds `text`.
    bool WaitForState(const std::string& text) {
        for (int wait = 0; wait < 500; ++wait) {
            if (ReadFileBytes(StatePath()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(SimProgramWithState, TakesUpTheDayAfterAKill) {
    LogIn();
    ASSERT_NE(Place("0", 3, "4490.00").find("|6|100001|"), std::string::npos);
    ASSERT_NE(Place("1", 1, "4510.00").find("|6|100002|"), std::string::npos);
    ASSERT_EQ(control_->Ask("fill 100001 2"), "ok 2 2");
    ASSERT_EQ(control_->Ask("cancel 100002"), "ok 4");
    ASSERT_EQ(control_->Ask("advance 60"), "ok 20240102090100");
    ASSERT_EQ(control_->Ask("price FUTA 4495.00"), "ok 4495.00");  // the last change: the file holds all before it
    const std::string position = control_->Ask("position DEMO001 FUTA");
    ASSERT_TRUE(WaitForState("price|FUTA|449500|")) << ReadFileBytes(StatePath());

    ssm_.reset();
    its_.reset();
    curr_.reset();
    control_.reset();
    child_->Kill();
    Launch({"--state=" + StatePath()});

    EXPECT_EQ(control_->Ask("orders DEMO001"), "ok 100001 100002");
    EXPECT_EQ(control_->Ask("status 100001"), "ok 2 2 3");
    EXPECT_EQ(control_->Ask("status 100002"), "ok 4 0 1");
    EXPECT_EQ(control_->Ask("position DEMO001 FUTA"), position);
    EXPECT_EQ(control_->Ask("price FUTA"), "ok 4495.00");
    EXPECT_EQ(control_->Ask("advance 0"), "ok 20240102090100");  // the saved clock, not --clock
    // Sessions are not kept: the client logs in again, and the order numbers go on.
    LogIn();
    EXPECT_NE(Place("0", 1, "4480.00").find("|6|100003|"), std::string::npos);
    EXPECT_EQ(control_->Ask("fill 100001"), "ok 3 3");
}

// Control queries and order-server queries change nothing the state file records: the file is
// not written again (each write is a new file renamed over the old, so its inode tells).
TEST_F(SimProgramWithState, QueriesLeaveTheFileAsItIs) {
    auto inode = [this] {
        struct stat info {};
        return ::stat(StatePath().c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    // Saves come at most every 100 ms; a change is written well within this.
    auto settled = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); };
    LogIn();
    ASSERT_NE(Place("0", 2, "4490.00").find("|6|100001|"), std::string::npos);
    ASSERT_TRUE(WaitForState("|100001|")) << ReadFileBytes(StatePath());
    settled();
    const ino_t written = inode();
    const std::string text = ReadFileBytes(StatePath());
    ASSERT_NE(written, ino_t{0});

    for (const char* query : {"price FUTA", "status 100001", "orders DEMO001", "position DEMO001 FUTA"})
        EXPECT_EQ(control_->Ask(query).rfind("ok", 0), 0u) << query;
    its_->Send("ITS|position|10|DEMO001|\nITS|queryaccount|10|DEMO001|\nITS|querysuborder|10|DEMO001|\n");
    EXPECT_FALSE(its_->Read(3).empty());
    settled();
    EXPECT_EQ(inode(), written) << "a query rewrote the state file";
    EXPECT_EQ(ReadFileBytes(StatePath()), text);

    ASSERT_EQ(control_->Ask("price FUTA 4495.00"), "ok 4495.00");  // a change is still written
    ASSERT_TRUE(WaitForState("price|FUTA|449500|")) << ReadFileBytes(StatePath());
    EXPECT_NE(inode(), written);
}

TEST(SimProgramStateFile, AStateFileThatDoesNotReadStopsTheStart) {
    TempFolder folder;
    const std::string path = folder.Path() + "broken.state";
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("kestrix-sim state 1\nprice|FUTA|449500|0\n", file);
        std::fclose(file);
    }
    RunResult run = RunToEnd(kSim, {"--ssm-port=0", "--its-port=0", "--curr-port=0", "--state=" + path}, folder.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("state file " + path + ": line 2: the file ends before its end line"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(path), "kestrix-sim state 1\nprice|FUTA|449500|0\n");  // left as it was
}

#endif  // KESTRIX_SIM_PATH

TEST(SimProgramCommandLine, VersionHelpAndBadOptions) {
#ifndef KESTRIX_SIM_PATH
    GTEST_SKIP() << "kestrix-sim is not built";
#else
    TempFolder folder;
    RunResult version = RunToEnd(kSim, {"--version"}, folder.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kestrix-sim ") + KESTRIX_VERSION_STRING + "\n");
    RunResult help = RunToEnd(kSim, {"--help"}, folder.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kestrix-sim [OPTION]...\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  -V, --version"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--control=PORT"), std::string::npos) << help.out;

    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    const Bad cases[] = {
        {{"--ssm-port=70000"}, "bad value for --ssm-port: 70000"},
        {{"--control", "x"}, "bad value for --control: x"},
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--seed"}, "missing value for --seed"},
        {{"--verbose=yes"}, "--verbose takes no value"},
        {{"stray"}, "unexpected argument: stray"},
    };
    for (const Bad& bad : cases) {
        RunResult run = RunToEnd(kSim, bad.args, folder.Path());
        EXPECT_EQ(run.status, 2) << bad.args[0];
        EXPECT_EQ(run.out, "") << bad.args[0];
        EXPECT_EQ(run.err.rfind(std::string("kestrix-sim: ") + bad.message + "\n", 0), 0u) << run.err;
    }

    int port = 0;
    std::string reason;
    int taken = kxsim::ListenLoopback(0, port, reason);
    ASSERT_GE(taken, 0) << reason;
    RunResult busy =
        RunToEnd(kSim, {"--ssm-port=" + std::to_string(port), "--its-port=0", "--curr-port=0"}, folder.Path());
    ::close(taken);
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("cannot listen for SSM on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << busy.err;
#endif
}

}  // namespace
