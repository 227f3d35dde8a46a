#include "sim/CipherChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cipher/SessionCipher.h"
#include "sim/Simulator.h"
#include "tests/support/CipherClient.h"
#include "tests/support/RawClient.h"
#include "tests/support/TestCertificates.h"

namespace {

const std::string kLogin = "login|13|demo|21|demo|157|Internet|115|x\n";
const std::string kPositionRequest = "ITS|position|10|DEMO001|\n";
const std::string kPosition = "position|1/1|0|FUTA|4|2|115|4490.00|\r\n";

// A simulator in cipher mode with a throwaway certificate, and clients that trust its authority.
class CipherModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        certs_ = MakeTestCertificates();
        CipherSetTrustPem(certs_.caPem);
        CipherSetServerName("");
        kxsim::SimOptions options;
        options.cipher = true;
        options.certificatePem = certs_.serverCertPem;
        options.keyPem = certs_.serverKeyPem;
        options.trace = [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(traceLock_);
            trace_.push_back(line);
        };
        sim_ = std::make_unique<kxsim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
    }
    void TearDown() override {
        ssm_.reset();
        its_.reset();
        sim_.reset();
        CipherClearTrust();
        CipherSetServerName("");
    }

    // Logs the demo user in over `ssm` and returns the session identifier.
    static std::string Login(CipherClient& ssm) {
        ssm.Send(kLogin);
        std::vector<std::string> reply = ssm.Read(1);
        if (reply.empty() || reply[0].rfind("session|39|0|0|", 0) != 0) return "";
        return reply[0].substr(15, reply[0].find('|', 15) - 15);
    }
    // Logs the demo user in on ssm_ and asks its_ for the positions, which must come back.
    void LogInAndQuery() {
        ssm_ = std::make_unique<CipherClient>(sim_->Port(kxsim::kSsm));
        ASSERT_FALSE(Login(*ssm_).empty()) << ssm_->Error();
        its_ = std::make_unique<CipherClient>(sim_->Port(kxsim::kIts));
        its_->Send(kPositionRequest);
        ASSERT_EQ(its_->Read(1), std::vector<std::string>{kPosition}) << its_->Error();
    }
    bool WaitForNoConnections(int server) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sim_->Connections(server) > 0) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool Traced(const std::string& part) {
        std::lock_guard<std::mutex> guard(traceLock_);
        for (const std::string& line : trace_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    TestCertificates certs_;
    std::unique_ptr<kxsim::Simulator> sim_;
    std::unique_ptr<CipherClient> ssm_;
    std::unique_ptr<CipherClient> its_;
    std::mutex traceLock_;  // the trace is written on the simulator's thread
    std::vector<std::string> trace_;
};

TEST_F(CipherModeTest, TrustingClientLogsInAndQueries) {
    CipherClient ssm(sim_->Port(kxsim::kSsm));
    std::string sid = Login(ssm);
    ASSERT_EQ(sid.size(), 16u) << ssm.Error();
    // a message is one request line, with or without its own newline
    ssm.Send("verify|0|" + sid + "|13|demo|");
    std::vector<std::string> verified = ssm.Read(1);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0].rfind("session|39|0|0|" + sid + "|13|demo|191|DEMO001|", 0), 0u);

    CipherClient its(sim_->Port(kxsim::kIts));
    its.Send(kPositionRequest);
    EXPECT_EQ(its.Read(1), std::vector<std::string>{kPosition});
    // a reply of several messages goes out as one sealed message each, every one with its CR LF
    its.Send("ITS|queryaccount|10|DEMO001|\n");
    std::vector<std::string> account = its.Read(3);
    ASSERT_EQ(account.size(), 3u);
    EXPECT_EQ(account[0].rfind("queryaccount|155|", 0), 0u);
    EXPECT_EQ(account[1].rfind("image|ACCT1|23|USD|", 0), 0u);
    EXPECT_EQ(account[2].rfind("image|ACCT2|23|HKD|", 0), 0u);
    for (const std::string& message : account) {
        EXPECT_EQ(message.find("\r\n"), message.size() - 2) << message;
    }
    EXPECT_EQ(sim_->Received(kxsim::kSsm),
              (std::vector<std::string>{kLogin.substr(0, kLogin.size() - 1), "verify|0|" + sid + "|13|demo|"}));
    EXPECT_TRUE(its.Error().empty()) << its.Error();
}

TEST_F(CipherModeTest, NothingOfTheTrafficCrossesTheWireInTheClear) {
    ASSERT_NO_FATAL_FAILURE(LogInAndQuery());
    CipherClient& ssm = *ssm_;
    CipherClient& its = *its_;
    for (const char* text : {"login|", "demo", "ITS|position", "DEMO001"}) {
        EXPECT_EQ(ssm.WireSent().find(text), std::string::npos) << text;
        EXPECT_EQ(its.WireSent().find(text), std::string::npos) << text;
    }
    for (const char* text : {"session|", "demo", "position|", "4490.00"}) {
        EXPECT_EQ(ssm.WireReceived().find(text), std::string::npos) << text;
        EXPECT_EQ(its.WireReceived().find(text), std::string::npos) << text;
    }
}

// Whatever goes wrong before the session is up, the server hears no request and drops the
// connection, and the client is never answered.
TEST_F(CipherModeTest, FailedHandshakeClosesTheConnection) {
    const TestCertificates stranger = MakeTestCertificates();
    struct Case {
        const char* name;
        const std::string* trust;
        const char* serverName;
    };
    const Case cases[] = {
        {"an authority the client does not trust", &stranger.caPem, ""},
        {"a certificate for another name", &certs_.caPem, "broker.example"},
    };
    for (const Case& c : cases) {
        CipherSetTrustPem(*c.trust);
        CipherSetServerName(c.serverName);
        CipherClient ssm(sim_->Port(kxsim::kSsm));
        ssm.Send(kLogin);
        EXPECT_TRUE(ssm.Read(1).empty()) << c.name;
        EXPECT_NE(ssm.Error().find("certificate"), std::string::npos) << c.name << ": " << ssm.Error();
        EXPECT_TRUE(WaitForNoConnections(kxsim::kSsm)) << c.name;
    }
    // a client speaking plain text is a handshake failure on the server's side
    RawClient plain(sim_->Port(kxsim::kSsm));
    plain.Send(kLogin);
    EXPECT_TRUE(plain.WaitClosed()) << "plain text";
    EXPECT_TRUE(sim_->Received(kxsim::kSsm).empty());
    EXPECT_TRUE(Traced(" closed: ")) << "the reason is traced";
}

// Messages pushed to a connection before its handshake completes go out once it has.
TEST_F(CipherModeTest, PushBeforeTheHandshakeArrivesAfterIt) {
    CipherClient curr(sim_->Port(kxsim::kCurr));
    ASSERT_TRUE(sim_->WaitForConnections(kxsim::kCurr, 1, 2000));
    ASSERT_TRUE(sim_->SetPrice("FUTA", "4490.00"));
    std::vector<std::string> update = curr.Read(1);
    ASSERT_EQ(update.size(), 1u) << curr.Error();
    EXPECT_EQ(update[0].rfind("update|FUTA|1|4490.00|", 0), 0u);
}

// Faults act on the encrypted bytes: a cut stream still carries whole messages, garbage breaks
// the client's session, and injected messages are sealed like any reply.
TEST_F(CipherModeTest, FaultsApplyToTheBytesOnTheWire) {
    ASSERT_NO_FATAL_FAILURE(LogInAndQuery());
    CipherClient& its = *its_;

    const size_t before = its.ChunkSizes().size();
    sim_->SplitEvery(kxsim::kIts, 16);
    its.Send(kPositionRequest);
    EXPECT_EQ(its.Read(1, 5000), std::vector<std::string>{kPosition});
    ASSERT_GT(its.ChunkSizes().size(), before + 1);
    for (size_t i = before; i < its.ChunkSizes().size(); ++i) EXPECT_LE(its.ChunkSizes()[i], 16u);
    sim_->ClearFaults(kxsim::kIts);

    sim_->SendUnknownMessage(kxsim::kIts);
    EXPECT_EQ(its.Read(1), std::vector<std::string>{"unknownmsg|1|x|\r\n"});
}

TEST_F(CipherModeTest, BytesTheSessionCannotCarryEndTheConnection) {
    struct Case {
        const char* name;
        void (*order)(kxsim::Simulator&);
        bool clientFails;  // the client's session refuses what it got, rather than seeing a close
    };
    const Case cases[] = {
        {"garbage on the wire", [](kxsim::Simulator& sim) { sim.SendGarbage(kxsim::kIts, 40); }, true},
        {"a message above the frame limit",
         [](kxsim::Simulator& sim) { sim.SendOverlongLine(kxsim::kIts, 2 * 1024 * 1024); }, false},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(LogInAndQuery()) << c.name;
        c.order(*sim_);
        EXPECT_TRUE(its_->WaitEnded()) << c.name;
        EXPECT_EQ(!its_->Error().empty(), c.clientFails) << c.name << ": " << its_->Error();
        EXPECT_TRUE(its_->Read(1, 100).empty()) << c.name;
    }
}

TEST(CipherModeStart, RefusesAMissingOrUnusableIdentity) {
    const TestCertificates certs = MakeTestCertificates();
    const TestCertificates other = MakeTestCertificates();
    struct Case {
        const char* name;
        std::string cert;
        std::string key;
        std::string certFile;
    };
    // the ways of giving an identity; what makes one unusable is the cipher library's to check
    const Case cases[] = {
        {"no certificate or key", "", "", ""},
        {"a key that is not the certificate's", certs.serverCertPem, other.serverKeyPem, ""},
        {"files that cannot be read", "", "", "missing-certificate.pem"},
    };
    for (const Case& c : cases) {
        kxsim::SimOptions options;
        options.cipher = true;
        options.certificatePem = c.cert;
        options.keyPem = c.key;
        options.certificateFile = c.certFile;
        options.keyFile = c.certFile.empty() ? "" : "missing-key.pem";
        kxsim::Simulator sim(options);
        std::string error;
        EXPECT_FALSE(sim.Start(&error)) << c.name;
        EXPECT_NE(error.find("cipher mode"), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(sim.Running()) << c.name;
    }
}

}  // namespace
