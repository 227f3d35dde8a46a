// `kestrix-cli sim` and `kestrix-cli shell --sim-control` against the built
// kestrix-sim run as its own process with a control port: commands from the
// arguments and from standard input, refused commands, a simulator that is
// not there, and the shell trading against the simulator it commands.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

#ifdef KESTRIX_SIM_PATH
const std::string kCli = KESTRIX_CLI_PATH;

// kestrix-sim on free ports, its control port read from its start-up line.
class SimControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = std::make_unique<ChildProcess>(
            KESTRIX_SIM_PATH,
            std::vector<std::string>{"--ssm-port=0", "--its-port=0", "--curr-port=0", "--control=0",
                                     "--tick-ms=" + m_tickMs},
            m_folder.Path() + "sim.out", m_folder.Path() + "sim.err");
        ASSERT_TRUE(m_sim->Started());
        const std::regex control("control 127\\.0\\.0\\.1:(\\d+)\\n");
        std::smatch port;
        std::string out;
        for (int wait = 0; wait < 500 && !std::regex_search(out, port, control); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            out = ReadFileBytes(m_folder.Path() + "sim.out");
        }
        ASSERT_FALSE(port.empty()) << "no start-up line: " << out << ReadFileBytes(m_folder.Path() + "sim.err");
        m_port = port[1];
    }
    RunResult Sim(std::vector<std::string> command, const std::string& input = "") {
        std::vector<std::string> args = {"sim", "--control", m_port};
        args.insert(args.end(), command.begin(), command.end());
        return RunWithInput(kCli, args, m_folder.Path(), input);
    }

    std::string m_tickMs = "0";  // how often the simulator moves prices; 0 = never
    TempFolder m_folder;
    std::unique_ptr<ChildProcess> m_sim;
    std::string m_port;
};

// The same simulator with prices moving every 20 ms.
class TickingSimControlTest : public SimControlTest {
protected:
    TickingSimControlTest() { m_tickMs = "20"; }
};

// One command given as arguments: what it prints where, and the exit status.
struct ArgumentCase {
    std::vector<std::string> command;
    int status;
    const char* out;  // a pattern the whole standard output matches
    const char* err;  // the same for standard error
};

TEST_F(SimControlTest, OneCommandFromTheArgumentsAndItsAnswer) {
    const ArgumentCase cases[] = {
        {{"price", "FUTA", "4480.00"}, 0, "ok 4480\\.00\n", ""},
        {{"price", "FUTA"}, 0, "ok 4480\\.00\n", ""},
        // a word starting with '-' after the command is the command's, not an option
        {{"move", "FUTA", "-3"}, 0, "ok 4479\\.25\n", ""},
        {{"--", "move", "FUTA", "+1"}, 0, "ok 4479\\.50\n", ""},
        {{"help", "fill"}, 0, "ok fill ORDER \\[LOTS \\[PRICE\\]\\].*\n", ""},
        {{"fill", "100009"}, 1, "", "error unknown order: 100009\n"},
        {{"frob"}, 1, "", "error unknown command: frob.*\n"},
        {{"price", "FUTA", "4480.001"}, 1, "", "error bad price for FUTA: 4480\\.001\n"},
    };
    for (const ArgumentCase& c : cases) {
        RunResult run = Sim(c.command);
        std::string shown = c.command.back();
        EXPECT_EQ(run.status, c.status) << shown << ": " << run.out << run.err;
        EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << shown << ": [" << run.out << "]";
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << shown << ": [" << run.err << "]";
    }
}

TEST_F(SimControlTest, CommandsFromStandardInputAllRunAndAnErrorSetsTheStatus) {
    RunResult run = Sim({}, "price FUTA 4470.00\n# a comment\n\n  \nfrob\r\nprice FUTA\nmove FUTA -2\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "ok 4470.00\nok 4470.00\nok 4469.50\n");
    EXPECT_TRUE(std::regex_match(run.err, std::regex("error unknown command: frob.*\n"))) << run.err;

    run = Sim({}, "price FUTA 4460.00\nprice FUTA\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok 4460.00\nok 4460.00\n");
}

TEST_F(SimControlTest, AClosedControlConnectionEndsTheInputWithAFailure) {
    RunResult run = Sim({}, "quit\nprice FUTA\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "ok bye\n");
    EXPECT_NE(run.err.find("price FUTA: the simulator closed its control connection"), std::string::npos) << run.err;
}

TEST_F(SimControlTest, UsageErrorsAndNoSimulator) {
    TempFolder folder;
    const std::vector<std::vector<std::string>> usage = {
        {"sim", "price", "FUTA"},
        {"sim", "--control=0", "ports"},
        {"sim", "--control", "7x", "ports"},
        {"shell", "--sim", "--sim-control", m_port},
        {"shell", "--sim-control", m_port},  // no --user
    };
    for (const std::vector<std::string>& args : usage) {
        RunResult run = RunToEnd(kCli, args, folder.Path());
        EXPECT_EQ(run.status, 2) << args.back() << ": " << run.err;
        EXPECT_EQ(run.out, "");
    }
    m_sim->Stop();
    RunResult run = Sim({"ports"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no simulator control port at 127.0.0.1:" + m_port), std::string::npos) << run.err;
}

TEST_F(SimControlTest, TheShellTradesAgainstTheSimulatorItCommands) {
    // No --ssm or --its: the shell asks the simulator for its ports.
    RunResult run = RunWithInput(kCli, {"shell", "--sim-control", m_port, "--user", "demo"}, m_folder.Path(),
                                 "demo\n"
                                 "market FUTA 4400.00\n"
                                 "buy FUTA 2 @ 4390.00\n"
                                 "sim fill 100001 1\n"
                                 "sim status 100001\n"
                                 "sim help   send\n"
                                 "sim fill 100077\n"
                                 "market FUTA 44.001\n"
                                 "sim\n"
                                 "logout\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("logged in as demo, account DEMO001"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("FUTA now 4400.00\norder 100001: working"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nok 2 1\nok 2 1 2\nok send SERVER TEXT"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("logged out"), std::string::npos);
    EXPECT_EQ(run.err,
              "sim: error unknown order: 100077\n"
              "error: bad price for FUTA: 44.001\n"
              "usage: sim COMMAND... (sim help lists the simulator's commands)\n");
}

// A script waits for the broker's doing to reach the book before it reads
// it; the control connection, closed by the simulator, is opened again.
TEST_F(SimControlTest, AScriptWaitsUntilNothingIsPendingAndTheControlPortIsReachedAgain) {
    RunResult run = RunWithInput(kCli, {"shell", "--sim-control", m_port, "--user", "demo"}, m_folder.Path(),
                                 "demo\n"
                                 "buy FUTA 2 @ 4390.00\n"
                                 "sim fill 100001 1\n"
                                 "wait\n"
                                 "orders live\n"
                                 "sim quit\n"
                                 "sim fill 100001\n"
                                 "sync 3000\n"
                                 "orders done\n"
                                 "wait 0\n"
                                 "wait 5 s\n"
                                 "logout\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const size_t first = run.out.find("nothing pending\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    const size_t second = run.out.find("nothing pending\n", first + 1);
    ASSERT_NE(second, std::string::npos) << run.out;
    const std::string partly = run.out.substr(first, second - first);
    EXPECT_TRUE(std::regex_search(partly, std::regex("100001 +FUTA +buy +2 +4390.00 +1 +partly filled \\(2\\)")))
        << partly;
    EXPECT_NE(partly.find("ok bye"), std::string::npos) << partly;
    EXPECT_TRUE(std::regex_search(run.out.substr(second), std::regex("100001 +FUTA +buy +2 +4390.00 +2 +filled \\(3\\)")))
        << run.out.substr(second);
    EXPECT_EQ(run.err,
              "usage: wait [MS] (1 to 600000)\n"
              "usage: wait [MS] (1 to 600000)\n")
        << run.err;
}

// Price updates arrive all the time while the market moves; they leave
// nothing pending, and a wait shorter than the quiet spell can still end.
TEST_F(TickingSimControlTest, AWaitEndsWhilePricesMove) {
    RunResult run = RunWithInput(kCli, {"shell", "--sim-control", m_port, "--user", "demo"}, m_folder.Path(),
                                 "demo\n"  // the password
                                 "buy FUTA 1 @ 4390.00\n"
                                 "wait 2000\n"
                                 "wait 60\n"
                                 "logout\n");
    EXPECT_EQ(run.err, "") << run.out;
    const size_t first = run.out.find("nothing pending\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nothing pending\n", first + 1), std::string::npos) << run.out;
}

TEST_F(SimControlTest, WithoutTheControlPortTheSimCommandSaysWhatItNeeds) {
    RunResult run = RunWithInput(kCli, {"shell", "--sim"}, m_folder.Path(), "help\nsim ports\nlogout\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.find("sim COMMAND"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("sim: only with a simulator's control port (shell --sim-control PORT)"), std::string::npos)
        << run.err;
}
#endif

}  // namespace
