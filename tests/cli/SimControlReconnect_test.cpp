// The shell's connection to a simulator's control port: with reconnecting
// on, a simulator that restarted on the same port is reached again; a
// command is never sent twice; with it off (kestrix-cli sim) a closed
// connection stays closed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "sim/Simulator.h"
#include "tools/cli/SimControl.h"

namespace {

std::unique_ptr<kxsim::Simulator> StartSim(int controlPort) {
    kxsim::SimOptions options;
    options.controlPort = controlPort;
    auto sim = std::make_unique<kxsim::Simulator>(options);
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}

class SimControlReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = StartSim(0);
        m_port = m_sim->ControlPort();
        std::string error;
        ASSERT_TRUE(m_control.Connect(m_port, error)) << error;
    }
    // Ask, with the answer or the error as its text.
    std::string Ask(const std::string& command) {
        std::string answer, error;
        return m_control.Ask(command, answer, error) ? answer : "failed: " + error;
    }
    std::unique_ptr<kxsim::Simulator> m_sim;
    int m_port = 0;
    SimControl m_control;
};

TEST_F(SimControlReconnectTest, ASimulatorRestartedOnTheSamePortIsReachedAgain) {
    m_control.SetReconnect(3000);
    EXPECT_EQ(Ask("price FUTA 4400.00"), "ok 4400.00");
    m_sim.reset();
    m_sim = StartSim(m_port);
    EXPECT_EQ(Ask("price FUTA"), "ok 4500.00") << "the new simulator's own price";
    EXPECT_EQ(m_control.Reconnects(), 1);
    // Closed by the simulator at the command's end: the next one connects again.
    EXPECT_EQ(Ask("quit"), "ok bye");
    EXPECT_EQ(Ask("price FUTA 4410.00"), "ok 4410.00");
    EXPECT_EQ(m_control.Reconnects(), 2);
}

TEST_F(SimControlReconnectTest, ASimulatorThatStaysAwayFailsTheCommandAtTheEndOfTheWindow) {
    m_control.SetReconnect(300);
    m_sim.reset();
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = Ask("price FUTA");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(answer.rfind("failed: no simulator control port at 127.0.0.1:" + std::to_string(m_port), 0), 0u)
        << answer;
}

TEST_F(SimControlReconnectTest, WithoutReconnectingAClosedConnectionStaysClosed) {
    EXPECT_EQ(Ask("quit"), "ok bye");
    EXPECT_EQ(Ask("price FUTA").rfind("failed: the simulator closed its control connection", 0), 0u);
    EXPECT_EQ(Ask("price FUTA"), "failed: not connected to the simulator's control port");
    EXPECT_EQ(m_control.Reconnects(), 0);
}

}  // namespace
