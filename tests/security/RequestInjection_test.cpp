// A host value that could end a request line or add a field never reaches a
// server: an engine logged in to the simulator is handed every request kind
// with "|", CR or LF inside each of its values in turn; every call answers 0
// and the servers receive nothing until a clean request follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrix/Kestrix.h"
#include "sim/Simulator.h"
#include "tests/support/RequestCases.h"

namespace {

using kxtest::ComposeCase;
using kxtest::FieldValues;

class RequestInjection : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        ASSERT_EQ(engine.Start(0), 1);
        CAction_CreatSession login;
        login.m_userId = "demo";
        login.m_password = "demo";
        ASSERT_EQ(engine.Login(login, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0),
                  1);
        ASSERT_FALSE(login.m_retSessionId.IsEmpty()) << login.m_errorText.GetString();
        sim.ClearTraffic();
    }
    void TearDown() override {
        engine.StopNet();
        engine.Stop();
        sim.Stop();
    }

    // Hands the engine every case with the poison in each of its values, by both calls.
    void SendPoisoned(const std::vector<ComposeCase>& cases, const std::string& poison) {
        for (const ComposeCase& c : cases) {
            FieldValues plain;
            c.make(plain);
            for (int field = 0; field < plain.Count(FieldValues::Scope::Any); ++field) {
                FieldValues values(poison, FieldValues::Scope::Any, field);
                auto action = c.make(values);
                EXPECT_EQ(engine.DoAction(*action), 0) << c.name << " field " << field;
                EXPECT_EQ(engine.DoBlockAction(*action), 0) << c.name << " field " << field;
            }
        }
    }

    kxsim::Simulator sim;
    CKestrix engine;
};

TEST_F(RequestInjection, NoPoisonedValueReachesEitherServer) {
    for (const char* poison : {"|", "\r", "\n", "\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(poison)));
        SendPoisoned(kxtest::LineRequestCases(), poison);
        SendPoisoned(kxtest::ConditionalOrderCases(), poison);
    }
    // A clean request afterwards goes through: the connections were online all along,
    // and once it has arrived anything sent before it would have arrived too.
    CAction_QueryAccount query;
    query.m_account = "DEMO001";
    ASSERT_EQ(engine.DoAction(query), 1);
    std::string line;
    ASSERT_TRUE(sim.WaitForReceived(kxsim::kIts, "", 10000, &line));
    EXPECT_EQ(sim.Received(kxsim::kIts), std::vector<std::string>{line});
    EXPECT_NE(line.find("queryaccount"), std::string::npos) << line;
    EXPECT_EQ(sim.Received(kxsim::kSsm), std::vector<std::string>{});
    EXPECT_EQ(engine.GetSSMStatu(), 2);
    EXPECT_EQ(engine.GetITSStatu(), 2);
}

}  // namespace
