// After a session that used them, no password, new password or tag 510
// value is in either log: not in the plain log, not in the encrypted log read
// back, not in part where a long received text is cut for the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/ProtocolHandler.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/support/ConnectionFixture.h"

namespace {

struct SecretCase {
    const char* name;
    size_t length;  // of each secret
};

// Each secret is one letter repeated: any leftover run of it in a log is a leak.
constexpr char kPassword = 'q';
constexpr char kNewPassword = 'w';
constexpr char kTag510 = 'z';

class LogSecrets : public ConnectionTest, public ::testing::WithParamInterface<SecretCase> {
protected:
    void TearDown() override {
        sim.Stop();
        ConnectionTest::TearDown();
    }

    std::string Secret(char letter) const { return std::string(GetParam().length, letter); }

    void Send(int id, CAction& action) {
        CString text = composer.ComposeRequest(action, store);
        ASSERT_FALSE(text.IsEmpty());
        Conn(id).Send(text);
    }

    static void ExpectNoRunOf(const std::string& log, char letter, const char* what) {
        EXPECT_EQ(log.find(std::string(6, letter)), std::string::npos) << what << " '" << letter << "' in the log";
    }

    kxsim::Simulator sim;
    CProtocolHandler composer;
    CDataStore store;
};

TEST_P(LogSecrets, NoSecretReachesEitherLog) {
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    engine->SetLogFlag(1);

    ASSERT_EQ(Conn(1).Connect("127.0.0.1", sim.Port(kxsim::kSsm)), 0);
    ASSERT_EQ(Conn(2).Connect("127.0.0.1", sim.Port(kxsim::kIts)), 0);
    ASSERT_TRUE(WaitForStatu(1, 2));
    ASSERT_TRUE(WaitForStatu(2, 2));

    CAction_CreatSession login;
    login.m_userId = "demo";
    login.m_password = Secret(kPassword).c_str();
    Send(1, login);
    CAction_CheckPwd check;
    check.m_userId = "demo";
    check.m_password = Secret(kPassword).c_str();
    Send(1, check);
    CAction_ChangePwd change;
    change.m_userId = "demo";
    change.m_password = Secret(kPassword).c_str();
    change.m_newPassword = Secret(kNewPassword).c_str();
    Send(1, change);
    CAction_AddOrder order;
    order.m_tag0 = "FUTA";
    order.m_account = "DEMO001";
    order.m_tag11 = "0";
    order.m_tag4 = "1";
    order.m_tag3 = "4500.00";
    order.m_tag510 = Secret(kTag510).c_str();
    Send(2, order);

    ASSERT_TRUE(sim.WaitForReceived(kxsim::kSsm, "password|", 10000));
    ASSERT_TRUE(sim.WaitForReceived(kxsim::kIts, "ORD|add|", 10000));
    // The servers' answers (a password reply echoes the new password) are
    // logged as they arrive.
    sim.SendRaw(kxsim::kSsm, "password|25|" + Secret(kNewPassword) + "|\r\n");
    // A server that plants the secrets it was sent in free text under other
    // tags, on both connections: each copy is masked by its value.
    sim.SendRaw(kxsim::kSsm, "error|9|login|39|7|58|echo " + Secret(kNewPassword) + " and " + Secret(kPassword) +
                                 "|\r\n");
    sim.SendRaw(kxsim::kIts, "error|9|order|39|8|58|planted:" + Secret(kTag510) + ":" + Secret(kPassword) + "|\r\n");
    const auto logged = [&](const std::string& all) {
        return all.find("password|25|***|") != std::string::npos && all.find("|58|echo *** and ***|") != std::string::npos &&
               all.find("planted:***:***|") != std::string::npos;
    };
    std::string cipherLog;
    for (int wait = 0; wait < 1000 && !logged(cipherLog); ++wait) {
        KxSleep(10);
        cipherLog.clear();
        for (const std::string& line : log->Lines()) cipherLog += line + "\n";
    }
    ASSERT_TRUE(logged(cipherLog)) << "the echoes were not logged, masked:\n" << cipherLog.substr(0, 3000);
    engine->SetLogFlag(0);

    for (const std::string& text : {cipherLog, log->PlainBytes()}) {
        ExpectNoRunOf(text, kPassword, "password");
        ExpectNoRunOf(text, kNewPassword, "new password");
        ExpectNoRunOf(text, kTag510, "tag 510 value");
    }
    EXPECT_NE(cipherLog.find("login|13|demo|21|***|"), std::string::npos) << cipherLog.substr(0, 2000);
}

// 2960: a received "password|25|..." reply crosses the 2972-character cut of
// the traffic log inside the value.
INSTANTIATE_TEST_SUITE_P(Lengths, LogSecrets,
                         ::testing::Values(SecretCase{"Short", 8}, SecretCase{"CutInsideTheValue", 2960},
                                           SecretCase{"LongerThanTheCut", 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
