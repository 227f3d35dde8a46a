// `kestrix-cli demo` run as a newcomer runs it, its exit status checked.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kestrix/Version.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kCli = KESTRIX_CLI_PATH;

// The demo's step lines in order, each with what its outcome must show.
struct StepCase {
    const char* step;
    const char* outcome;  // a pattern for the rest of the line
};
const StepCase kSteps[] = {
    {"start the simulator", "ssm \\d+, its \\d+, curr \\d+"},
    {"log in", "user demo, account DEMO001"},
    {"query the account", "\\d+ currenc"},
    {"limit order", "order \\d+ working \\(1\\)"},
    {"stop order", "order \\d+ waiting \\(0\\)"},
    {"OCO pair", "order \\d+ working \\(1\\), \\d+ waiting \\(0\\)"},
    {"OAO chain", "order \\d+ working \\(1\\), \\d+ waiting \\(0\\), \\d+ waiting \\(0\\)"},
    {"move the market", "filled \\(3\\), \\d+ filled \\(3\\), \\d+ working \\(1\\), \\d+ working \\(1\\)"},
    {"query positions", "1 contract"},
    {"query fills", "[1-9]\\d* fill"},
    {"query order history", "\\d+ finished order"},
    {"query beginning-of-day positions", "1 position"},
    {"print the order book", "7 orders \\(5 live, 2 done\\)"},  // the two buys filled
    {"change the stop order to 2", "quantity 2"},
    {"cancel the OCO limit leg", "cancelled \\(4\\), \\d+ cancelled \\(4\\)"},
    {"log out", ""},
    {"read the encrypted log back", "kestrix-logcat"},
};

std::vector<std::string> StepLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[", 0) == 0) lines.push_back(line);
    return lines;
}

void ExpectWholeSession(const RunResult& run) {
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines = StepLines(run.out);
    ASSERT_EQ(lines.size(), std::size(kSteps)) << run.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::regex expected(std::string("\\[ ok \\] +\\d+ ms  ") + kSteps[i].step + "[^\n]*" + kSteps[i].outcome +
                            ".*");
        EXPECT_TRUE(std::regex_match(lines[i], expected)) << kSteps[i].step << "\n" << lines[i];
    }
    for (const char* table : {"order book:", "positions with working orders:", "positions from fills:", "logs: "})
        EXPECT_NE(run.out.find(table), std::string::npos) << table << "\n" << run.out;
}

}  // namespace

TEST(CliDemoTest, RunsAWholeSessionAndExitsZero) {
    TempFolder folder;
    ExpectWholeSession(RunToEnd(kCli, {"demo"}, folder.Path()));
}

TEST(CliDemoTest, RunsTheSameSessionInCipherMode) {
    TempFolder folder;
    RunResult run = RunToEnd(kCli, {"demo", "--cipher"}, folder.Path());
    ExpectWholeSession(run);
    EXPECT_NE(run.out.find("start the simulator (cipher mode)"), std::string::npos) << run.out;
}

TEST(CliDemoTest, RefusesUnknownArgumentsOnStandardError) {
    TempFolder folder;
    const std::vector<std::vector<std::string>> kRefused = {
        {"demo", "--bogus"}, {"demo", "--cipher", "extra"}, {"demo", "--cipher=yes"}, {}, {"nosuchcommand"}};
    for (const auto& args : kRefused) {
        RunResult run = RunToEnd(kCli, args, folder.Path());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("kestrix-cli: ", 0), 0u) << run.err;
    }
}

TEST(CliDemoTest, HelpAndVersionGoToStandardOutput) {
    TempFolder folder;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"demo", "--help"},
                                                 {"shell", "--help"}}) {
        RunResult run = RunToEnd(kCli, args, folder.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("Usage: kestrix-cli", 0), 0u) << run.out;
    }
    RunResult version = RunToEnd(kCli, {"--version"}, folder.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kestrix-cli ") + KESTRIX_VERSION_STRING + "\nlibkestrix " +
                               KESTRIX_VERSION_STRING + "\n");
}
