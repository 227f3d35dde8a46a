// The shell's engine session reads every order's fate from the engine's
// outcome: an order left without an answer is never reported as failed.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "tools/cli/EngineSession.h"

namespace {

class EngineSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        LoginSettings settings;
        settings.ssm = {"127.0.0.1", sim.Port(kxsim::kSsm)};
        settings.its = {"127.0.0.1", sim.Port(kxsim::kIts)};
        settings.user = "demo";
        settings.password = "demo";
        settings.account = "DEMO001";
        ASSERT_TRUE(session.Login(settings).ok);
        session.Engine().SetTimeOut(300);
    }
    Outcome Buy(const char* contract, std::vector<std::string>& placed) {
        CAction_AddOrder order;
        order.m_tag0 = contract;
        order.m_account = "DEMO001";
        order.m_tag11 = "0";
        order.m_tag4 = "1";
        order.m_tag3 = "4400.00";
        order.m_tag40 = 2;
        return session.Submit(order, &placed);
    }

    kxsim::Simulator sim;
    EngineSession session;
};

TEST_F(EngineSessionTest, AnOrderWithoutAnAnswerIsUnknownAndComesWithTheBook) {
    std::vector<std::string> placed;
    ASSERT_TRUE(Buy("FUTA", placed).ok);
    ASSERT_EQ(placed, std::vector<std::string>{"100001"});

    sim.SetMuted(kxsim::kIts, true);
    placed.clear();
    const Outcome silent = Buy("FUTA", placed);
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.kind, OutcomeKind::kNoAnswer);
    EXPECT_NE(silent.what.find("may be working"), std::string::npos) << silent.what;
    EXPECT_NE(silent.shown.find("100001"), std::string::npos) << "the book is shown: " << silent.shown;
    EXPECT_TRUE(placed.empty());
}

TEST_F(EngineSessionTest, ARejectionIsAFailureWithTheServersCode) {
    std::vector<std::string> placed;
    const Outcome rejected = Buy("NOSUCH", placed);
    EXPECT_FALSE(rejected.ok);
    EXPECT_EQ(rejected.kind, OutcomeKind::kRejected);
    EXPECT_EQ(rejected.code, "140");
    EXPECT_EQ(rejected.what.rfind("order rejected: error 140: ", 0), 0u) << rejected.what;
}

// The sink runs with no lock of the session held: it may replace itself
// (which deadlocked while OnEvent held the notice lock around the call), and
// the notices keep the order the events came in.
TEST_F(EngineSessionTest, ASinkMayReplaceItselfAndNoticesKeepTheirOrder) {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> first, second;
    auto later = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        second.push_back(line);
        arrived.notify_all();
    };
    session.SetNotices([&](const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(lock);
            first.push_back(line);
        }
        session.SetNotices(later);
    });
    sim.CloseConnections(kxsim::kIts);

    bool replaced = false;
    {
        std::unique_lock<std::mutex> wait(lock);
        // Far above the half second the first reconnect attempt waits: only a stall ends it.
        replaced = arrived.wait_for(wait, std::chrono::seconds(30), [&] { return !second.empty(); });
    }
    session.SetNotices(nullptr);  // no call into this test's sinks once it returns
    ASSERT_TRUE(replaced) << "no notice after the sink replaced itself; first: " << ::testing::PrintToString(first);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rfind("connection lost", 0), 0u) << first[0];
    EXPECT_EQ(second[0].rfind("reconnected", 0), 0u) << second[0];
}

}  // namespace
