/*
 * Runs engine connections in cipher mode against a loopback server that speaks the same cipher,
 * and looks at both ends: the messages the server decrypts, its raw bytes, and the items and log
 * lines on the engine's side. The fixture sets up trust and server name before a test connects,
 * and the tests then spoil one of them, damage the stream or reconnect. A refused or damaged
 * session shows as the connection going offline, with nothing queued. The last test switches back
 * to plain mode for contrast.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cipher/SessionCipher.h"
#include "engine/Globals.h"
#include "kestrix/NetConnection.h"
#include "tests/support/CipherLoopbackServer.h"
#include "tests/support/ConnectionFixture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestServerIdentity.h"

namespace {

const char kCaughtLine[] = "receive: PushIncomingMsg  catch(...) statu = _OFFLINE_";
// Differs from the line above by a second blank after "receive:" and one at the end. This form is
// looked for in PlainBytes, the other through WaitFor, so the two must not be merged.
const char kCaughtPlain[] = "receive:  PushIncomingMsg  catch(...) statu = _OFFLINE_ ";

using Strings = std::vector<std::string>;

// The engine's connections in cipher mode, trusting the authority that
// signed the test server's certificate.
class CipherConnectionTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        for (int id = 1; id <= 3; ++id) Conn(id).Setup(id, 1);
        CipherSetTrustPem(m_certs->caPem);
        CipherSetServerName("127.0.0.1");
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        // Trust and server name are set through free functions and not on a connection, so they
        // would carry over into later tests if left in place.
        CipherClearTrust();
        CipherSetServerName("");
    }

    void Send(int id, const std::string& text) {
        CString line(text.c_str());
        Conn(id).Send(line);
    }

    // Sends a line and waits until the server has it: the handshake is done.
    void RoundTrip(CipherLoopbackServer& server, const std::string& line, size_t expectedCount) {
        Send(1, line);
        // expectedCount is the server's total for its current client, not the number of new lines:
        // after a reconnect it starts again at 1. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(server.MessagesWhenAtLeast(expectedCount).size(), expectedCount) << server.Error();
    }

    // Waits in turn for status 3, the caught line and the thread's exit, and gives up at the first
    // that does not come. Once it answers true the receive thread has logged its exit, so checks
    // for an empty queue can follow.
    bool EndedOffline() { return WaitForStatu(1, 3) && log->WaitFor(kCaughtLine) && log->WaitFor("NetThread() exit"); }

    const TestCertificates* m_certs = &SharedTestServerIdentity().certs;
    const std::shared_ptr<const CServerIdentity>* m_identity = &SharedTestServerIdentity().identity;
};

// ---- traffic both ways, however the server's stream is sliced ----

class CipherSliceConnectionTest : public CipherConnectionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CipherSliceConnectionTest, LinesAndRepliesPassEncrypted) {
    CipherLoopbackServer server(*m_identity);
    ConnectOnline(1, server.Raw());
    RoundTrip(server, "login|21|secret-pw|\n", 1);
    EXPECT_TRUE(log->Contains("login|21|***|\n"));

    server.SetSendPieces(GetParam(), GetParam() < 64 ? 1 : 0);
    server.SendMessage("session|1|ok|");
    server.SendMessage("");  // neither queued nor logged
    server.SendMessage("image|ORD_7|" + std::string(3000, 'p') + "|");
    // The server sends no line ends; the connection adds "\r\n" to each message it queues. The
    // empty message leaves no item, not even a bare line end.
    const Strings expected = {"session|1|ok|\r\n", "image|ORD_7|" + std::string(3000, 'p') + "|\r\n"};
    EXPECT_EQ(ItemsWhenBytes(Joined(expected).size()), expected);
    EXPECT_TRUE(log->WaitFor("session|1|ok|\r\n"));  // logged just after it is queued
    // "image|ORD_7|" has 12 characters, and 12 + 2960 gives the 2972 that the log keeps. The
    // queued item is not cut.
    EXPECT_TRUE(log->WaitFor("image|ORD_7|" + std::string(2960, 'p'))) << "logged cut to its first 2972";
    EXPECT_EQ(Conn(1).GetStatu(), 2);

    // Raw holds the bytes as they crossed the socket, so neither the password nor the command word
    // may be readable there.
    EXPECT_EQ(server.Raw().Received().find("secret-pw"), std::string::npos);
    EXPECT_EQ(server.Raw().Received().find("login"), std::string::npos);
}

// From single bytes up to pieces larger than any message here, so messages arrive both split and
// whole.
INSTANTIATE_TEST_SUITE_P(Pieces, CipherSliceConnectionTest, ::testing::Values(1, 7, 1000, 65536));

// ---- peers that are not accepted, traffic that is damaged ----

TEST_F(CipherConnectionTest, RefusedServerEndsOfflineWithNothingSent) {
    // A newly made authority, which did not sign the server's certificate.
    const TestCertificates stranger = MakeTestCertificates();
    struct Case {
        const char* name;
        std::function<void()> configure;
    };
    const Case cases[] = {
        {"server signed by an authority not trusted", [&] { CipherSetTrustPem(stranger.caPem); }},
        {"no trust set", [] { CipherClearTrust(); }},
        {"certificate for another name", [] { CipherSetServerName("broker.example"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case goes through SetUp and TearDown itself, so it starts from working trust and
        // server name and changes just one of them.
        SetUp();
        g_logFlag = 1;
        c.configure();
        CipherLoopbackServer server(*m_identity);
        // Connect answers 0 even here: the refusal comes with the handshake that follows it and
        // shows in the status, not in this result.
        ASSERT_EQ(Conn(1).Connect("127.0.0.1", server.Port()), 0);
        Send(1, "login|21|secret-pw|\n");  // waits for a handshake that never completes
        EXPECT_TRUE(EndedOffline());
        EXPECT_NE(log->PlainBytes().find(kCaughtPlain), std::string::npos);
        // No message may come, so the wait is given a short limit of its own.
        EXPECT_TRUE(server.MessagesWhenAtLeast(1, 300).empty());
        EXPECT_EQ(server.Raw().Received().find("secret-pw"), std::string::npos);
        EXPECT_EQ(Conn(1).GetSocket(), kNoSocket);
        EXPECT_TRUE(Items().empty());
        TearDown();
    }
}

TEST_F(CipherConnectionTest, DamagedServerStreamEndsOffline) {
    CipherLoopbackServer server(*m_identity);
    ConnectOnline(1, server.Raw());
    // Completes the handshake first, so that the damage below hits a message and not the
    // handshake.
    RoundTrip(server, "hello|\n", 1);
    server.DamageNextSend();
    server.SendMessage("image|ORD_1|");
    EXPECT_TRUE(EndedOffline());
    EXPECT_TRUE(Items().empty());
}

// ---- how Send cuts a request ----

TEST_F(CipherConnectionTest, SendPushesEachLineAndNothingAfterTheLastLineFeed) {
    CipherLoopbackServer server(*m_identity);
    ConnectOnline(1, server.Raw());
    // One Send with two line feeds becomes two messages. In the third Send below, "tail" follows
    // the last line feed and is dropped.
    Send(1, "a|1|\nb|2|\n");
    Send(1, "c|3|");  // no line feed: logged, not pushed
    Send(1, "d|4|\ntail");
    EXPECT_EQ(server.MessagesWhenAtLeast(3), (Strings{"a|1|\n", "b|2|\n", "d|4|\n"}));
    EXPECT_TRUE(log->Contains("c|3|"));
    // Text without a line feed is not a failed push, so no error is logged for it.
    EXPECT_EQ(CountLogged("Send(): PushOutgoingMsg() error."), 0u);
}

// ---- the session across connects ----

TEST_F(CipherConnectionTest, ReconnectReusesTheSessionWithAFreshHandshake) {
    CipherLoopbackServer server(*m_identity);
    ConnectOnline(1, server.Raw());
    RoundTrip(server, "first|\n", 1);
    void* session = Conn(1).m_SI.session;
    ASSERT_NE(session, nullptr);

    server.Raw().CloseClient();
    // Waiting for 3 first ensures that the later wait for 2 is met by the new connection and not
    // by the old one.
    ASSERT_TRUE(WaitForStatu(1, 3));
    ASSERT_EQ(Conn(1).Connect("127.0.0.1", server.Port()), 0);
    ASSERT_TRUE(server.Raw().WaitForClient(2));
    ASSERT_TRUE(WaitForStatu(1, 2));
    EXPECT_EQ(Conn(1).m_SI.session, session);
    RoundTrip(server, "second|\n", 1);
    EXPECT_EQ(server.MessagesWhenAtLeast(1), Strings{"second|\n"});
    server.SendMessage("reply|");
    // "reply|" is 6 bytes and the added "\r\n" makes 8.
    EXPECT_EQ(ItemsWhenBytes(8), Strings{"reply|\r\n"});

    Conn(1).Close();
    // A reconnect keeps the session object, Close gives it up.
    EXPECT_EQ(Conn(1).m_SI.session, nullptr);
}

TEST_F(CipherConnectionTest, PlainModeCreatesTheSessionButSendsInTheClear) {
    // Replaces the fixture's cipher mode for connection 1 before it connects.
    Conn(1).Setup(1, 0);
    LoopbackServer server;
    ConnectOnline(1, server);
    EXPECT_NE(Conn(1).m_SI.session, nullptr);
    Send(1, "plain|1|\n");
    ASSERT_TRUE(server.WaitForReceived(9));
    EXPECT_EQ(server.Received(), "plain|1|\n");
}

}  // namespace
