// The README's host example, run against the simulator as the README shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "sim/Simulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// The simulator and one run of the example against it with a password.
class HostExampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_sim.Start(&error)) << error;
    }
    // The example takes the SSM port first and the ITS port second, and reads the password from
    // KX_PASSWORD. Clearing the variable afterwards keeps it out of the next run.
    RunResult RunWithPassword(const char* password) {
        setenv("KX_PASSWORD", password, 1);
        RunResult run = RunToEnd(KESTRIX_HOST_EXAMPLE_PATH,
                                 {std::to_string(m_sim.Port(kxsim::kSsm)), std::to_string(m_sim.Port(kxsim::kIts))},
                                 m_folder.Path());
        unsetenv("KX_PASSWORD");
        return run;
    }

    kxsim::Simulator m_sim;
    TempFolder m_folder;
};

}  // namespace

TEST_F(HostExampleTest, LogsInPlacesAnOrderAndPrintsTheBook) {
    RunResult run = RunWithPassword("demo");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The first field is left open because it is not fixed in advance; the side, quantity, price
    // and status must match.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\S+ FUTA buy 1 @ 4480.00 status 1\n"))) << run.out;
    // The order server must have got the same order that the example printed, price 4480.00
    // included.
    EXPECT_TRUE(m_sim.WaitForReceived(kxsim::kIts, "ORD|add|0|FUTA|10|DEMO001|11|0|4|1|3|4480.00|40|2|", 2000));
}

TEST_F(HostExampleTest, AWrongPasswordEndsWithTheServersRefusal) {
    RunResult run = RunWithPassword("not-the-password");
    // The refusal has to show both in the exit status, for a calling script, and as code 102 in
    // the output, for a reader.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("login failed: 102"), std::string::npos) << run.out;
}
