// `kestrix-cli shell` driven through its standard input, as a script would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kCli = KESTRIX_CLI_PATH;

}  // namespace

TEST(CliShellTest, PlacesAndCancelsAnOrderThroughStandardInput) {
    TempFolder folder;
    RunResult run = RunWithInput(kCli, {"shell", "--sim"}, folder.Path(),
                                 "help\n"
                                 "buy FUTA 1 @ 4400.00\n"
                                 "buy FUTA|11|1 1 @ 4400.00\n"
                                 "orders working\n"
                                 "nonsense\n"
                                 "cancel 999999\n"
                                 "cancel 100001\n"
                                 "orders finished\n"
                                 "logout\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("logged in as demo"), std::string::npos) << run.out;
    // The simulator numbers its orders from 100001 in every process.
    EXPECT_NE(run.out.find("order 100001: working (1)"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("100001 +FUTA +buy +1 +4400.00 +0 +working \\(1\\)"))) << run.out;
    EXPECT_NE(run.out.find("error: expected a contract"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("unknown command 'nonsense'"), std::string::npos);
    EXPECT_NE(run.out.find("error: no order 999999 in the book"), std::string::npos);
    EXPECT_NE(run.out.find("order 100001: cancelled (4)"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("100001 +FUTA +buy +1 +4400.00 +0 +cancelled \\(4\\)")))
        << run.out;
    EXPECT_NE(run.out.find("logged out"), std::string::npos);
}

TEST(CliShellTest, TalksToTheSimulatorInCipherMode) {
    TempFolder folder;
    RunResult run = RunWithInput(kCli, {"shell", "--sim", "--cipher"}, folder.Path(), "buy FUTA 1 @ 4400.00\nlogout\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("order 100001: working (1)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("logged out"), std::string::npos) << run.out;
}

TEST(CliShellTest, ATrustFileWithoutACertificateIsRefusedBeforeLogin) {
    TempFolder folder;
    WriteFileBytes(folder.Path() + "trust.pem", "not a certificate\n");
    RunResult run = RunToEnd(kCli,
                             {"shell", "--ssm", "127.0.0.1:1", "--its", "127.0.0.1:2", "--user", "u", "--cipher",
                              "--trust", folder.Path() + "trust.pem"},
                             folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no certificate could be read"), std::string::npos) << run.err;
}

TEST(CliShellTest, AServerErrorIsShownWithItsCode) {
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
