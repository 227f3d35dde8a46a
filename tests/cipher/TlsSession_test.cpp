#include "cipher/TlsSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cipher/ServerIdentity.h"
#include "cipher/SessionCipher.h"
#include "tests/support/CipherSessionPair.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestServerIdentity.h"

namespace {

class CipherSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CipherSetTrustPem(m_certs->caPem);
        CipherSetServerName("");
    }
    void TearDown() override {
        CipherClearTrust();
        CipherSetServerName("");
    }

    const TestCertificates* m_certs = &SharedTestServerIdentity().certs;
    const std::shared_ptr<const CServerIdentity>* m_identity = &SharedTestServerIdentity().identity;
};

void Push(void* session, const std::string& message) {
    PushOutgoingMsg(session, message.data(), static_cast<int>(message.size()));
}

// ---- messages both ways, however the received stream is sliced ----

class CipherSliceTest : public CipherSessionTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CipherSliceTest, MessagesArriveWholeAndInOrderBothWays) {
    CCipherSessionPair pair(*m_identity);
    // Built apart: GCC 12 sees a false overrun in a temporary sum inside the list.
    std::string large(100000, 'q');
    large += '\n';
    const std::vector<std::string> requests = {"login|21|secret-pass|\n", "", large, "query|7|\n"};
    // Pushed before any handshake: they wait, in order, and the first push says hello.
    for (const std::string& request : requests) Push(pair.client.session, request);
    ASSERT_TRUE(pair.Pump(GetParam())) << pair.client.error << pair.server.error;
    EXPECT_EQ(pair.server.messages, requests);

    const std::vector<std::string> replies = {"session|1|ok", std::string(70000, 'r'), "image|ORD_1|"};
    for (const std::string& reply : replies) Push(pair.server.session, reply);
    ASSERT_TRUE(pair.Pump(GetParam())) << pair.client.error << pair.server.error;
    EXPECT_EQ(pair.client.messages, replies);

    EXPECT_EQ(pair.client.wire.find("secret-pass"), std::string::npos);
    EXPECT_EQ(pair.server.wire.find("session|1|ok"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Slices, CipherSliceTest, ::testing::Values(1, 3, 517, 16384, 65536));

// ---- who the client accepts ----

struct TrustCase {
    const char* name;
    std::function<void(const TestCertificates& real)> configure;
    bool accepted;
};

TEST_F(CipherSessionTest, ClientAcceptsOnlyServersItTrusts) {
    const TestCertificates stranger = MakeTestCertificates();
    const std::vector<TrustCase> cases = {
        {"trusted authority", [](const TestCertificates&) {}, true},
        {"no trust set", [](const TestCertificates&) { CipherClearTrust(); }, false},
        {"another authority", [&](const TestCertificates&) { CipherSetTrustPem(stranger.caPem); }, false},
        {"the server's own certificate alone",
         [](const TestCertificates& real) { CipherSetTrustPem(real.serverCertPem); }, false},
        {"matching host name", [](const TestCertificates&) { CipherSetServerName("localhost"); }, true},
        {"matching address", [](const TestCertificates&) { CipherSetServerName("127.0.0.1"); }, true},
        {"other host name", [](const TestCertificates&) { CipherSetServerName("other.example"); }, false},
        {"other address", [](const TestCertificates&) { CipherSetServerName("10.1.2.3"); }, false},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.configure(*m_certs);
        CCipherSessionPair pair(*m_identity);
        Push(pair.client.session, "login|21|pw|\n");
        const bool ok = pair.Pump();
        EXPECT_EQ(ok, c.accepted) << pair.client.error;
        if (c.accepted) {
            EXPECT_EQ(pair.server.messages, std::vector<std::string>{"login|21|pw|\n"});
        } else {
            EXPECT_FALSE(pair.client.error.empty());
            EXPECT_TRUE(pair.server.messages.empty()) << "a line left before the server was checked";
            // The failure sticks until a new connection is started.
            EXPECT_THROW(Push(pair.client.session, "x\n"), CipherError);
            EXPECT_THROW(PushIncomingMsg(pair.client.session, "", 0), CipherError);
        }
    }
}

// ---- damaged traffic ----

TEST_F(CipherSessionTest, FlippedByteInServerStreamFailsTheClient) {
    CCipherSessionPair pair(*m_identity);
    Push(pair.client.session, "hello\n");
    ASSERT_TRUE(pair.Pump());
    Push(pair.server.session, "reply one");
    ASSERT_FALSE(pair.server.outbox.empty());
    pair.server.outbox[pair.server.outbox.size() / 2] ^= 0x01;
    EXPECT_FALSE(pair.Pump());
    EXPECT_FALSE(pair.client.error.empty());
    EXPECT_TRUE(pair.client.messages.empty());
}

TEST_F(CipherSessionTest, MessageSizeLimit) {
    CCipherSessionPair pair(*m_identity);
    const std::string largest(CFrameReader::kMaxFrame, 'm');
    Push(pair.client.session, largest);
    EXPECT_THROW(Push(pair.client.session, largest + "m"), CipherError);
    Push(pair.client.session, "after\n");  // a refused push leaves the session usable
    ASSERT_TRUE(pair.Pump()) << pair.server.error;
    ASSERT_EQ(pair.server.messages.size(), 2u);
    EXPECT_EQ(pair.server.messages[0], largest);
    EXPECT_EQ(pair.server.messages[1], "after\n");
}

// ---- new connections on the same session ----

TEST_F(CipherSessionTest, StartSessionRenewsTheConnection) {
    CCipherSessionPair pair(*m_identity);
    Push(pair.client.session, "first\n");
    ASSERT_TRUE(pair.Pump());

    // The transport reconnects: the client keeps its session, the server sees a new one.
    pair.RenewServer();
    pair.client.outbox.clear();
    StartSession(pair.client.session);
    Push(pair.client.session, "second\n");
    ASSERT_TRUE(pair.Pump()) << pair.client.error << pair.server.error;
    EXPECT_EQ(pair.server.messages, std::vector<std::string>{"second\n"});

    // A failed connection is cleared the same way.
    Push(pair.server.session, "x");
    pair.server.outbox[pair.server.outbox.size() - 1] ^= 0x40;
    ASSERT_FALSE(pair.Pump());
    pair.RenewServer();
    pair.client.error.clear();
    StartSession(pair.client.session);
    Push(pair.client.session, "third\n");
    ASSERT_TRUE(pair.Pump()) << pair.client.error << pair.server.error;
    EXPECT_EQ(pair.server.messages, std::vector<std::string>{"third\n"});
}

TEST_F(CipherSessionTest, DisposeAndCreateAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CCipherSessionPair pair(*m_identity);
        Push(pair.client.session, "ping\n");
        ASSERT_TRUE(pair.Pump());
        Push(pair.server.session, "pong");
        ASSERT_TRUE(pair.Pump());
        EXPECT_EQ(pair.client.messages, std::vector<std::string>{"pong"});
    }
}

TEST_F(CipherSessionTest, PushesFromTwoThreadsArriveWholeAndInEachThreadsOrder) {
    CCipherSessionPair pair(*m_identity);
    Push(pair.client.session, "start\n");
    ASSERT_TRUE(pair.Pump());
    constexpr int kPerThread = 200;
    auto writer = [&](char tag) {
        for (int i = 0; i < kPerThread; ++i) Push(pair.client.session, std::string(1, tag) + std::to_string(i));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    ASSERT_TRUE(pair.Pump()) << pair.server.error;
    ASSERT_EQ(pair.server.messages.size(), 1u + 2 * kPerThread);
    int next[2] = {0, 0};
    for (std::size_t i = 1; i < pair.server.messages.size(); ++i) {
        const std::string& m = pair.server.messages[i];
        const int who = m[0] == 'a' ? 0 : 1;
        EXPECT_EQ(m.substr(1), std::to_string(next[who]++));
    }
}

TEST(CipherSessionCalls, NullArgumentsThrow) {
    EXPECT_THROW(PushOutgoingMsg(nullptr, "x", 1), CipherError);
    EXPECT_THROW(PushIncomingMsg(nullptr, "x", 1), CipherError);
    EXPECT_THROW(StartSession(nullptr), CipherError);
    EXPECT_THROW(CreateSession(nullptr, nullptr, nullptr), CipherError);
    EXPECT_THROW(CreateServerSession(nullptr, nullptr, nullptr, nullptr), CipherError);
    DisposeSession(nullptr);
}

}  // namespace
