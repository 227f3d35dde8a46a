// Every example program run against the simulator as its comment says: what
// it prints, and the request line the simulator received from it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "sim/Simulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

struct ExampleCase {
    const char* name;      // examples/<name>.cpp
    const char* printed;   // a pattern for its standard output
    const char* received;  // how the request it exists for starts, as the order server got it
};

// The printed patterns are searched for anywhere in the output, so parentheses are escaped and a
// varying number is left as \d+ or \S+: "7 FUTA buy 1 @ 4480.00 status 1 (live)" fits the first
// row. Only paged_query is anchored at both ends, where any extra line fails the test. The limit
// and market rows differ in the values after 3 and 40: 4480.00 and 2 against 0 and 1.
const ExampleCase kExamples[] = {
    {"limit_order", "\\d+ FUTA buy 1 @ 4480.00 status 1 \\(live\\)\n",
     "ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4480.00|40|2|"},
    {"c_limit_order", "\\d+ FUTA buy 1 @ 4480.00 status 1 \\(live\\)\n",
     "ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4480.00|40|2|"},
    {"market_order", "\\d+ FUTA buy 1 @ \\S+ status 3 \\(done\\)\n",
     "ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|0|40|1|"},
    {"stop_order", "\\d+ FUTA sell 1 @ 4470.00 status 0 \\(live\\)\n",
     "ORD|add|0|FUTA|3|4470.00|4|1|10|DEMO001|11|1|40|32|440|STOP:ACTDOWN=4480.00,"},
    {"tts_order", "\\d+ FUTA buy 1 @ 4480.00 status 0 \\(live\\)\n",
     "ORD|add|0|FUTA|3|4480.00|4|1|10|DEMO001|11|0|40|32|440|TTS:ACTDATE=20240102,ACTTIME=100000,"},
    {"oco_order", "\\d+ FUTA sell 1 @ 4520.00 status 1 \\(live\\)\n\\d+ FUTA sell 1 @ 4520.00 status 0 \\(live\\)\n",
     "ORD|add|"},
    {"oao_order",
     "buy 1 @ 4499.00 status 1 \\(live\\)\n\\d+ FUTA sell 1 @ 4510.00 status 0 \\(live\\)\n"
     "\\d+ FUTA sell 1 @ 4530.00 status 0 \\(live\\)",
     "ORD|add|"},
    {"change_order", "\\d+ FUTA buy 2 @ 4481.00 status 1 \\(live\\)\n", "ORD|change|6|"},
    {"cancel_order", "\\d+ FUTA buy 1 @ 4480.00 status 4 \\(done\\)\n", "ORD|cancel|6|"},
    {"paged_query", "^2 fills\nFUTA buy 1 @ \\S+\nFUTA buy 2 @ \\S+\n$", "ITS|querytrade|10|DEMO001|"},
};

// Each example gets a fixture of its own, so no orders or files carry over from one run to the
// next.
class ExampleRun : public ::testing::TestWithParam<ExampleCase> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_sim.Start(&error)) << error;
    }
    // Runs one example to its end, with the SSM port as first argument and the ITS port as second.
    // The password travels in KX_PASSWORD, which is removed again so that no later test finds it
    // set.
    RunResult Run(const std::string& name, const char* password) {
        setenv("KX_PASSWORD", password, 1);
        RunResult run = RunToEnd(std::string(KESTRIX_EXAMPLES_DIR) + "kestrix-example-" + name,
                                 {std::to_string(m_sim.Port(kxsim::kSsm)), std::to_string(m_sim.Port(kxsim::kIts))},
                                 m_folder.Path());
        unsetenv("KX_PASSWORD");
        return run;
    }

    kxsim::Simulator m_sim;
    TempFolder m_folder;
};

}  // namespace

TEST_P(ExampleRun, DoesWhatItsCommentSays) {
    const ExampleCase& example = GetParam();
    RunResult run = Run(example.name, "demo");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(example.printed))) << run.out;
    // Checked on the simulator's side as well, since an example could print the right line after
    // sending a different request.
    EXPECT_TRUE(m_sim.WaitForReceived(kxsim::kIts, example.received, 2000)) << example.received;
}

// The example's name becomes part of the test's name, so it may hold only letters, digits and
// underscores, and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Every, ExampleRun, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<ExampleCase>& info) { return info.param.name; });

// One example is enough to cover the refusal: the program must end with status 1 and print the
// server's code 102 on its standard output.
TEST(ExampleLoginTest, AWrongPasswordEndsWithTheServersRefusal) {
    kxsim::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    TempFolder folder;
    setenv("KX_PASSWORD", "not-the-password", 1);
    RunResult run = RunToEnd(std::string(KESTRIX_EXAMPLES_DIR) + "kestrix-example-limit_order",
                             {std::to_string(sim.Port(kxsim::kSsm)), std::to_string(sim.Port(kxsim::kIts))},
                             folder.Path());
    unsetenv("KX_PASSWORD");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("login failed: 102"), std::string::npos) << run.out;
}

// The reconnect example, also printed in the README: the simulator drops ITS once the
// example is logged in; the example must see it, log in again and report the reloaded book.
TEST(ExampleReconnectTest, SeesTheDropLogsInAgainAndReportsTheBook) {
    kxsim::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    TempFolder folder;
    std::thread dropper([&] {
        // If no login arrives within 10 s the thread ends without dropping anything, and the test
        // fails on the output instead of hanging here.
        if (!sim.WaitForReceived(kxsim::kSsm, "login|", 10000)) return;
        // The login line is seen when it arrives, before the example has its answer; the pause
        // lets the login finish so that the drop hits a logged-in session.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sim.CloseConnections(kxsim::kIts);
    });
    setenv("KX_PASSWORD", "demo", 1);
    RunResult run = RunToEnd(std::string(KESTRIX_EXAMPLES_DIR) + "kestrix-example-reconnect",
                             {std::to_string(sim.Port(kxsim::kSsm)), std::to_string(sim.Port(kxsim::kIts))},
                             folder.Path());
    unsetenv("KX_PASSWORD");
    // The thread uses sim by reference and must be joined before either goes out of scope;
    // destroying a joinable std::thread ends the whole process.
    dropper.join();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Connection 2 is ITS, the one dropped above. The delay is left open as \d+, and (.|\n)* lets
    // further attempts and other lines pass, since a plain dot does not match a line end.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("logged in\nconnection 2 lost \\(reason 1\\)\nattempt 1 in "
                                                      "\\d+ ms\n(.|\n)*reconciled: 0 live orders\n")))
        << run.out;
}

// The README shows the example as it is built and run above.
TEST(ExampleReconnectTest, TheReadmeShowsTheExampleAsBuilt) {
    // Binary mode keeps the line ends as they are on disk, so the comparison is byte for byte.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string example = read(std::string(KESTRIX_SOURCE_DIR) + "/examples/reconnect.cpp");
    const std::string readme = read(std::string(KESTRIX_SOURCE_DIR) + "/README.md");
    // A file that cannot be opened reads as an empty string; this stops the test before it
    // searches for an empty code block.
    ASSERT_FALSE(example.empty());
    // The closing fence follows the example's text directly, so the source must end with a
    // newline, and an edit to either copy has to be made in both.
    EXPECT_NE(readme.find("```cpp\n" + example + "```\n"), std::string::npos);
}
