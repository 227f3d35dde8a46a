// Logging in in cipher mode, end to end: a server whose certificate the
// engine does not trust is refused before any request reaches it, and with a
// trusted server no request text crosses the wire in the clear.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "cipher/SessionCipher.h"
#include "kestrix/Kestrix.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/CipherLoopbackServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestServerIdentity.h"

namespace {

constexpr int kCipherMode = 1;
const char kPassword[] = "s3cret-Pw";
const char kRefusedLine[] = "receive: PushIncomingMsg  catch(...) statu = _OFFLINE_";

class CipherLogin : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<CKestrix>();
        log = std::make_unique<CapturedLog>();  // after the engine: its constructor re-points the writers
        ASSERT_EQ(engine->Start(kCipherMode), 1);
        CipherSetServerName("127.0.0.1");
    }
    void TearDown() override {
        engine->StopNet();
        engine->Stop();
        engine.reset();
        log.reset();
        CipherClearTrust();
        CipherSetServerName("");
    }

    int Login(CAction_CreatSession& login) {
        login.m_userId = "demo";
        login.m_password = kPassword;
        return engine->Login(login, "127.0.0.1", ssm.Port(), "127.0.0.1", its.Port(), "", 0);
    }

    const TestServerIdentity& identity = SharedTestServerIdentity();
    CipherLoopbackServer ssm{identity.identity};
    CipherLoopbackServer its{identity.identity};
    std::unique_ptr<CKestrix> engine;
    std::unique_ptr<CapturedLog> log;
};

TEST_F(CipherLogin, AServerNotTrustedIsRefusedWithNothingSent) {
    const TestCertificates stranger = MakeTestCertificates();
    CipherSetTrustPem(stranger.caPem);  // trusts another authority only

    CAction_CreatSession login;
    engine->SetTimeOut(30000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Login(login), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10)) << "the login waited for a server whose certificate it refused";
    // Refused while coming online or, where the connection read online before
    // the handshake failed (as under Wine), under the login's send or wait.
    EXPECT_TRUE(log->Contains("Login: the cipher session with the SSM or ITS server failed") ||
                log->Contains("Login: the cipher session with the SSM or ITS server failed before the answer"));
    EXPECT_TRUE(login.m_retSessionId.IsEmpty());
    EXPECT_TRUE(log->WaitFor(kRefusedLine));
    EXPECT_EQ(engine->GetSSMStatu(), 3);
    EXPECT_TRUE(ssm.MessagesWhenAtLeast(1, 300).empty()) << "the login reached an untrusted server";
    EXPECT_EQ(ssm.Raw().Received().find(kPassword), std::string::npos);
    EXPECT_EQ(ssm.Raw().Received().find("login"), std::string::npos);
}

// The session fails after the login went out (here bytes that are no TLS
// record; a reply over the frame limit ends it the same way): the login ends
// at once with the reason in the log, not after its whole limit.
TEST_F(CipherLogin, ASessionThatFailsBeforeTheAnswerEndsTheLoginAtOnce) {
    CipherSetTrustPem(identity.certs.caPem);
    engine->SetTimeOut(30000);
    std::thread server([&] {
        if (ssm.MessagesWhenAtLeast(1).size() == 1) ssm.Raw().Send(std::string(64, '\x17'));
    });
    CAction_CreatSession login;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Login(login), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    server.join();
    EXPECT_LT(took, std::chrono::seconds(10)) << "the login waited for an answer over a failed session";
    EXPECT_TRUE(log->Contains("Login: the cipher session with the SSM or ITS server failed before the answer"));
    EXPECT_TRUE(login.m_retSessionId.IsEmpty());
}

TEST_F(CipherLogin, NoRequestTextCrossesTheWire) {
    CipherSetTrustPem(identity.certs.caPem);
    std::thread server([&] {
        if (ssm.MessagesWhenAtLeast(1).size() == 1) ssm.SendMessage("session|39|0|0|SID7|13|demo|191|DEMO001|");
    });
    CAction_CreatSession login;
    const int result = Login(login);
    server.join();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(login.m_retSessionId, "SID7");

    CAction_AddOrder order;
    order.m_tag0 = "FUTA";
    order.m_account = "DEMO001";
    order.m_tag11 = "0";
    order.m_tag4 = "1";
    order.m_tag3 = "4480.00";
    order.m_tag40 = 2;
    ASSERT_EQ(engine->DoAction(order), 1);
    const std::vector<std::string> orders = its.MessagesWhenAtLeast(1);
    ASSERT_EQ(orders.size(), 1u) << its.Error();
    ASSERT_EQ(ssm.MessagesWhenAtLeast(1).size(), 1u);
    ASSERT_NE(ssm.MessagesWhenAtLeast(1)[0].find(kPassword), std::string::npos) << "the server reads the login";

    const std::string ssmWire = ssm.Raw().Received();
    const std::string itsWire = its.Raw().Received();
    for (const char* text : {kPassword, "login|", "demo", "|21|"})
        EXPECT_EQ(ssmWire.find(text), std::string::npos) << text;
    for (const char* text : {"ORD|", "FUTA", "DEMO001", "4480.00"})
        EXPECT_EQ(itsWire.find(text), std::string::npos) << text;
}

// A server holding a certificate from the trusted authority, but for
// another name: with no server name set the engine compares the certificate
// with the host given to Login and refuses it, so the password never leaves.
TEST(CipherLoginPeerName, CertificateForAnotherHostIsRefusedUnlessTheCheckIsSwitchedOff) {
    const TestCertificates evil = MakeTestCertificates("evil.example", "");
    auto identity = CipherServerIdentityFromPem(evil.serverCertPem, evil.serverKeyPem);
    ASSERT_EQ(KxCipherSetTrustPem(evil.caPem.c_str()), 1);
    ASSERT_EQ(KxCipherSetServerName(""), 1);
    for (bool checked : {true, false}) {
        ASSERT_EQ(KxCipherSetPeerNameCheck(checked ? 1 : 0), 1);
        CipherLoopbackServer ssm{identity};
        CipherLoopbackServer its{identity};
        CKestrix engine;
        ASSERT_EQ(engine.Start(kCipherMode), 1);
        std::thread server([&] {
            if (ssm.MessagesWhenAtLeast(1, checked ? 500 : 10000).size() == 1)
                ssm.SendMessage("session|39|0|0|SID7|13|demo|191|DEMO001|");
        });
        CAction_CreatSession login;
        login.m_userId = "demo";
        login.m_password = kPassword;
        const int result = engine.Login(login, "127.0.0.1", ssm.Port(), "127.0.0.1", its.Port(), "", 0);
        server.join();
        if (checked) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(ssm.MessagesWhenAtLeast(1, 300).empty()) << "the login reached a server named otherwise";
            EXPECT_EQ(engine.GetSSMStatu(), 3);
        } else {
            EXPECT_EQ(result, 1) << "with the check off the anchors alone decide";
            ASSERT_EQ(ssm.MessagesWhenAtLeast(1).size(), 1u);
        }
        engine.StopNet();
        engine.Stop();
    }
    KxCipherSetPeerNameCheck(1);
    CipherClearTrust();
}

}  // namespace
