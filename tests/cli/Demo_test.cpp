// kestrix-cli run as a host developer runs it: the demo, the shell driven
// through its standard input, and the README's host example.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#ifdef KESTRIX_TEST_HAVE_SIM
#include "sim/Simulator.h"
#endif

namespace {

const std::string kCli = KESTRIX_CLI_PATH;
const std::string kHostExample = KESTRIX_HOST_EXAMPLE_PATH;

#ifndef KESTRIX_TEST_HAVE_SIM
#define REQUIRE_SIM() GTEST_SKIP() << "built without the simulator"
#else
#define REQUIRE_SIM() (void)0
#endif

}  // namespace

TEST(CliDemoTest, RunsAWholeSessionAndExitsZero) {
    REQUIRE_SIM();
    TempFolder folder;
    RunResult run = RunToEnd(kCli, {"demo"}, folder.Path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("[FAIL]"), std::string::npos) << run.out;
    for (const char* step : {"log in", "limit order", "stop order", "OCO pair", "OAO chain", "move the market",
                             "query positions", "change the stop order", "cancel the OCO", "log out"})
        EXPECT_TRUE(std::regex_search(run.out, std::regex(std::string("\\[ ok \\][^\n]*") + step))) << step;
    for (const char* table : {"order book:", "positions from fills:", "last lines of the encrypted log"})
        EXPECT_NE(run.out.find(table), std::string::npos) << table << "\n" << run.out;
}

TEST(CliDemoTest, RefusesUnknownArguments) {
    TempFolder folder;
    EXPECT_EQ(RunToEnd(kCli, {"demo", "--bogus"}, folder.Path()).status, 2);
    EXPECT_EQ(RunToEnd(kCli, {}, folder.Path()).status, 2);
}

TEST(CliShellTest, PlacesAndCancelsAnOrderThroughStandardInput) {
    REQUIRE_SIM();
    TempFolder folder;
    RunResult run = RunWithInput(kCli, {"shell", "--sim"}, folder.Path(),
                                 "help\n"
                                 "buy FUTA 1 @ 4400.00\n"
                                 "buy FUTA|11|1 1 @ 4400.00\n"
                                 "orders working\n"
                                 "nonsense\n"
                                 "cancel 999999\n"
                                 "logout\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("logged in as demo"), std::string::npos) << run.out;
    std::smatch placed;
    ASSERT_TRUE(std::regex_search(run.out, placed, std::regex("order (\\S+): working"))) << run.out;
    EXPECT_NE(run.out.find("error: expected a contract"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("unknown command 'nonsense'"), std::string::npos);
    EXPECT_NE(run.out.find("error: no order 999999 in the book"), std::string::npos);
    EXPECT_NE(run.out.find("logged out"), std::string::npos);

    // The same session again, now cancelling the order it placed.
    std::string orderNo = placed[1];
    RunResult again = RunWithInput(kCli, {"shell", "--sim"}, folder.Path(),
                                   "buy FUTA 1 @ 4400.00\n"
                                   "cancel " +
                                       orderNo +
                                       "\n"
                                       "orders\n");
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(std::regex_search(again.out, std::regex("order " + orderNo + ": (?!working)")))
        << again.out;  // the simulator starts its numbers afresh in every process
}

TEST(CliShellTest, AServerErrorIsShownWithItsCode) {
    REQUIRE_SIM();
    TempFolder folder;
    RunResult run = RunWithInput(kCli, {"shell", "--sim"}, folder.Path(), "buy NOSUCH 1 @ 10\nlogout\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("error: order rejected: error \\d+: unknown contract")))
        << run.out;
}

TEST(CliShellTest, WithoutAPasswordTheShellDoesNotLogIn) {
    TempFolder folder;
    unsetenv("KX_CLI_TEST_NO_SUCH_VARIABLE");
    RunResult run = RunToEnd(kCli,
                             {"shell", "--ssm", "127.0.0.1:1", "--its", "127.0.0.1:2", "--user", "u", "--password-env",
                              "KX_CLI_TEST_NO_SUCH_VARIABLE"},
                             folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("KX_CLI_TEST_NO_SUCH_VARIABLE is not set"), std::string::npos) << run.err;
}

TEST(HostExampleTest, LogsInPlacesAnOrderAndPrintsTheBook) {
    REQUIRE_SIM();
#ifdef KESTRIX_TEST_HAVE_SIM
    kxsim::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    TempFolder folder;
    setenv("KX_PASSWORD", "demo", 1);
    RunResult run = RunToEnd(
        kHostExample, {std::to_string(sim.Port(kxsim::kSsm)), std::to_string(sim.Port(kxsim::kIts))}, folder.Path());
    unsetenv("KX_PASSWORD");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\S+ FUTA buy 1 @ 4480.00 status 1\n"))) << run.out;
    EXPECT_TRUE(sim.WaitForReceived(kxsim::kIts, "ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4480.00|40|2|", 2000));
#endif
}
