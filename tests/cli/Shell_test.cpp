// `kestrix-cli shell` driven as a script drives it (its standard input a
// file) and as a user does (a pseudo-terminal), against a simulator in this
// process so that a test can make the server refuse or stay silent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kCli = KESTRIX_CLI_PATH;

// The shell logged in to a simulator as its demo user, with no --account:
// the account has to come from the session reply.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_sim.Start(&error)) << error;
    }
    std::vector<std::string> Args(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"shell",  "--ssm=127.0.0.1:" + std::to_string(m_sim.Port(kxsim::kSsm)),
                                         "--its",  "127.0.0.1:" + std::to_string(m_sim.Port(kxsim::kIts)),
                                         "--user", "demo"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // The password on the first line, as a script gives it.
    RunResult Script(const std::string& commands) { return RunWithInput(kCli, Args(), m_folder.Path(), "demo\n" + commands); }

    kxsim::Simulator m_sim;
    TempFolder m_folder;
};

}  // namespace

TEST_F(ShellTest, TheAccountComesFromTheSessionReply) {
    RunResult run = Script("account\nbuy FUTA 1 @ 4400.00\norders working\nlogout\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("logged in as demo, account DEMO001"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(account)  1000000.00"), std::string::npos) << run.out;
    EXPECT_TRUE(m_sim.WaitForReceived(kxsim::kIts, "ORD|add|0|FUTA|10|DEMO001|", 2000));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("100001 +FUTA +buy +1 +4400.00 +0 +working \\(1\\)"))) << run.out;
    EXPECT_NE(run.out.find("logged out"), std::string::npos);
}

// A change without a price keeps the order's price; the shell says what
// moved, and that a stop's trigger is not among what a change can move.
TEST_F(ShellTest, AChangeKeepsWhatItDoesNotNameAndSaysWhatMoved) {
    RunResult run = Script(
        "buy FUTA 1 @ 4400.00\n"
        "change 100001 3\n"
        "stop sell FUTA 1 4470.00 @ 4460.00\n"
        "change 100002 2\n"
        "change 100002 2 @ 4465.00\n"
        "logout\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(m_sim.WaitForReceived(kxsim::kIts, "ORD|change|6|100001|4|3|3|4400.00|", 2000));
    EXPECT_TRUE(m_sim.WaitForReceived(kxsim::kIts, "ORD|change|6|100002|4|2|3|4460.00|", 2000));
    EXPECT_NE(run.out.find("order 100001: working (1), quantity 1 -> 3, price 4400.00 (kept)\n"), std::string::npos)
        << run.out;
    const std::string trigger = "; the stop works at 4465.00 once triggered, its trigger stays at 4470.00";
    EXPECT_NE(run.out.find("order 100002: waiting (0), quantity 1 -> 2, price 4460.00 (kept); the stop works at "
                           "4460.00 once triggered, its trigger stays at 4470.00"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("order 100002: waiting (0), quantity 2 (kept), price 4460.00 -> 4465.00" + trigger),
              std::string::npos)
        << run.out;
}

TEST_F(ShellTest, AGivenAccountWinsOverTheSessionReply) {
    RunResult run = RunWithInput(kCli, Args({"--account", "NOPE"}), m_folder.Path(), "demo\naccount\nlogout\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("account NOPE"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("error: server error 110 (QUERYACCOUNT)"), std::string::npos) << run.err;
}

TEST_F(ShellTest, EachFailureNamesItsCauseOnStandardErrorAndTheScriptFails) {
    const struct {
        const char* command;
        std::function<void(kxsim::Simulator&)> fault;
        const char* error;  // a pattern for the standard error
    } kCases[] = {
        {"calc buy FUTA 1 @ 4400.00",
         [](kxsim::Simulator& sim) { sim.FailNext(kxsim::kIts, 110, "unknown account", "calculate"); },
         "error: rejected: error 110: unknown account"},
        {"buy NOSUCH 1 @ 10", nullptr, "error: order rejected: error \\d+: unknown contract"},
        {"buy FUTA 1 @ 4400.00", [](kxsim::Simulator& sim) { sim.FailNext(kxsim::kIts, 151, "over the limit", "add"); },
         "error: order rejected: error 151: over the limit"},
        {"buy FUTA|11|1 1 @ 4400.00", nullptr, "error: expected a contract, got 'FUTA\\|11\\|1'"},
        {"change 100001 0", nullptr, "error: expected a quantity \\(a whole number from 1\\), got '0'"},
        {"cancel 999999", nullptr, "error: no order 999999 in the book"},
        {"positions", [](kxsim::Simulator& sim) { sim.FailNext(kxsim::kIts, 120, "try later", "position"); },
         "error: server error 120 \\(POSITION"},
        {"buy FUTA 1 @ 4400.00", [](kxsim::Simulator& sim) { sim.SetMuted(kxsim::kIts, true); },
         "error: no answer yet: the order may be working: see `orders`"},
        {"fills", [](kxsim::Simulator& sim) { sim.SetMuted(kxsim::kIts, true); }, "error: no answer yet"},
        {"ratio", nullptr, "usage: ratio CONTRACT"},
        {"nonsense", nullptr, "unknown command 'nonsense'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        m_sim.ClearFaults(kxsim::kIts);
        m_sim.SetMuted(kxsim::kIts, false);
        // Login goes to the session server only: the faults of the order server
        // meet the first command.
        std::string script = std::string(c.command) + "\n";
        if (c.fault) c.fault(m_sim);
        RunResult run = Script(script);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.error))) << run.err;
        EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;  // failures stay off standard output
    }
}

TEST_F(ShellTest, AQueryWithNothingToReportShowsNoEarlierAnswer) {
    RunResult run = Script("ratio FUTA\nratio NOPE\nfills\nlogout\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string& out = run.out;
    const std::regex futaRow("FUTA +0\\.08");
    int tables = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), futaRow), end; it != end; ++it) ++tables;
    EXPECT_EQ(tables, 1) << out;  // the answer about FUTA, not repeated for NOPE
    EXPECT_NE(out.find("nothing to report"), std::string::npos) << out;
}

TEST_F(ShellTest, ThroughAPipeAQueryWithNoAnswerShowsNoEarlierAnswer) {
    // The shell reads a pipe the test writes into one command at a time, so
    // that the server can fall silent between two commands.
    const std::string fifo = m_folder.Path() + "commands", out = m_folder.Path() + "pipe.out",
                      err = m_folder.Path() + "pipe.err";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = open(fifo.c_str(), O_RDWR);  // held open: the shell sees the end only when it closes
    ASSERT_GE(writer, 0);
    ChildProcess shell(kCli, Args(), out, err, fifo);
    ASSERT_TRUE(shell.Started());
    auto send = [&](const std::string& text) {
        ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    send("demo\nratio FUTA\n");
    auto shows = [&](const char* text) {
        for (int i = 0; i < 1000; ++i) {  // far above the time a reply takes
            if (ReadFileBytes(out).find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    };
    ASSERT_TRUE(shows("0.08")) << ReadFileBytes(out) << ReadFileBytes(err);
    m_sim.SetMuted(kxsim::kIts, true);
    send("ratio FUTA\nlogout\n");
    close(writer);
    EXPECT_EQ(shell.Wait(), 1);
    const std::string printed = ReadFileBytes(out);
    EXPECT_EQ(printed.find("0.08"), printed.rfind("0.08")) << printed;  // the first answer only
    EXPECT_NE(ReadFileBytes(err).find("error: no answer yet"), std::string::npos) << ReadFileBytes(err);
}

TEST_F(ShellTest, AWrongPasswordEndsTheShellWithTheRefusal) {
    RunResult run = RunWithInput(kCli, Args(), m_folder.Path(), "wrong\naccount\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("error: login rejected: error \\d+"))) << run.err;
}

TEST(CliShellSimTest, PlacesAndCancelsAnOrderInEitherMode) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"shell", "--sim"}, std::vector<std::string>{"shell", "--sim", "--cipher"}}) {
        SCOPED_TRACE(args.back());
        TempFolder folder;
        RunResult run = RunWithInput(kCli, args, folder.Path(),
                                     "buy FUTA 1 @ 4400.00\ncancel 100001\norders finished\nlogout\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        // The simulator numbers its orders from 100001 in every process.
        EXPECT_NE(run.out.find("order 100001: working (1)"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("order 100001: cancelled (4)"), std::string::npos) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("100001 +FUTA +buy +1 +4400.00 +0 +cancelled \\(4\\)")))
            << run.out;
    }
}

TEST(CliShellSimTest, ATrustFileWithoutACertificateIsRefusedBeforeLogin) {
    TempFolder folder;
    WriteFileBytes(folder.Path() + "trust.pem", "not a certificate\n");
    RunResult run = RunToEnd(kCli,
                             {"shell", "--ssm", "127.0.0.1:1", "--its", "127.0.0.1:2", "--user", "u", "--cipher",
                              "--trust=" + folder.Path() + "trust.pem"},
                             folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no certificate could be read"), std::string::npos) << run.err;
}

TEST(CliShellSimTest, WithoutAPasswordTheShellDoesNotLogIn) {
    TempFolder folder;
    unsetenv("KX_CLI_TEST_NO_SUCH_VARIABLE");
    RunResult run = RunToEnd(kCli,
                             {"shell", "--ssm", "127.0.0.1:1", "--its", "127.0.0.1:2", "--user", "u", "--password-env",
                              "KX_CLI_TEST_NO_SUCH_VARIABLE"},
                             folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("KX_CLI_TEST_NO_SUCH_VARIABLE is not set"), std::string::npos) << run.err;
}
