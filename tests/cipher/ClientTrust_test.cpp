/*
 * Runs real handshakes between a client and a server session in one process to pin down which
 * server certificates the client accepts. The trust anchors, the expected server name and the peer
 * name check are set through free functions that take no session, so they outlast a single pair
 * and each test puts back what it changed. A test first makes throwaway certificates, then sets
 * trust, then builds a pair, starts the client and pumps; the result of the pump is the verdict.
 */
#include "cipher/ClientTrust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cipher/SessionCipher.h"
#include "tests/support/CipherSessionPair.h"
#include "tests/support/TestCertificates.h"

namespace {

class ClientTrustTest : public ::testing::Test {
protected:
    void TearDown() override {
        CipherClearTrust();
        std::remove(m_path.c_str());
    }

    // Builds a new pair on each call, so the result reflects the trust set just before it. The
    // server always presents the certificate from m_certs, so only the anchors decide between
    // success and failure.
    bool Handshakes() {
        CCipherSessionPair pair(CipherServerIdentityFromPem(m_certs.serverCertPem, m_certs.serverKeyPem));
        StartSession(pair.client.session);
        return pair.Pump();
    }

    std::string WriteFile(const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed to a reader.
        std::ofstream(m_path, std::ios::binary) << text;
        return m_path;
    }

    TestCertificates m_certs = MakeTestCertificates();
    // One file per test process: the tests of this program run in parallel.
    std::string m_path = ::testing::TempDir() + "kestrix_trust_test_" + std::to_string(getpid()) + ".pem";
};

TEST_F(ClientTrustTest, AnchorsFromFileOrTextWithOtherCertificatesBeside) {
    const TestCertificates other = MakeTestCertificates();
    // The unrelated CA comes first, so a loader that stopped after one certificate would fail
    // here.
    CipherSetTrustFile(WriteFile(other.caPem + m_certs.caPem));
    EXPECT_TRUE(Handshakes());
    // A new setting replaces the earlier anchors; if it added to them, this handshake would still
    // succeed.
    CipherSetTrustPem(other.caPem);
    EXPECT_FALSE(Handshakes());
    CipherSetTrustPem(m_certs.caPem + other.caPem);
    EXPECT_TRUE(Handshakes());
}

TEST_F(ClientTrustTest, RefusedSettingKeepsTheEarlierAnchors) {
    CipherSetTrustPem(m_certs.caPem);
    std::string damaged = m_certs.caPem;
    // The middle of the text falls in the base64 body, where '!' is not a valid character, while
    // the BEGIN and END lines stay intact.
    damaged[damaged.size() / 2] = '!';
    const std::string refused[] = {"", "not a certificate", damaged,
                                   "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"};
    for (const std::string& text : refused) {
        EXPECT_THROW(CipherSetTrustPem(text), CipherError) << text;
    }
    EXPECT_THROW(CipherSetTrustFile(m_path + ".missing"), CipherError);
    EXPECT_TRUE(Handshakes());
}

TEST_F(ClientTrustTest, ChangedTrustAppliesFromTheNextConnectionOfASession) {
    CipherSetTrustPem(m_certs.caPem);
    auto identity = CipherServerIdentityFromPem(m_certs.serverCertPem, m_certs.serverKeyPem);
    CCipherSessionPair pair(identity);
    StartSession(pair.client.session);
    // Without this first success, the failure below would prove nothing about the cleared trust.
    ASSERT_TRUE(pair.Pump());
    CipherClearTrust();
    // Only the server side is renewed; the client session is the same object, started a second
    // time.
    pair.RenewServer();
    StartSession(pair.client.session);
    EXPECT_FALSE(pair.Pump());
    EXPECT_FALSE(pair.client.error.empty());
}

// Which certificate names a connection accepts: a set server name wins;
// without one the certificate must name the host connected to, unless that
// check was switched off.
TEST(PeerNameTest, CertificateMustNameTheHostConnectedToUnlessAServerNameIsSet) {
    struct Case {
        const char* serverName;
        bool peerNameCheck;
        const char* peerHost;
        bool accepted;
    };
    const Case kCases[] = {
        {"", true, "127.0.0.1", false},    // the certificate names evil.example only
        {"", true, "localhost", false},
        {"", true, "evil.example", true},
        {"", false, "127.0.0.1", true},    // switched off: the anchors alone decide
        {"evil.example", true, "127.0.0.1", true},
        {"127.0.0.1", false, "evil.example", false},  // a set name is checked even with the switch off
        {"", true, "", true},              // no host known: nothing to compare with
    };
    const TestCertificates evil = MakeTestCertificates("evil.example", "");
    CipherSetTrustPem(evil.caPem);
    auto identity = CipherServerIdentityFromPem(evil.serverCertPem, evil.serverKeyPem);
    for (const Case& c : kCases) {
        CipherSetServerName(c.serverName);
        CipherSetPeerNameCheck(c.peerNameCheck);
        CCipherSessionPair pair(identity);
        StartSession(pair.client.session, c.peerHost);
        EXPECT_EQ(pair.Pump(), c.accepted) << c.serverName << " / " << c.peerNameCheck << " / " << c.peerHost;
    }
    // Later tests in the same process would otherwise inherit the last row's settings.
    CipherSetServerName("");
    CipherSetPeerNameCheck(true);
    CipherClearTrust();
}

TEST(PeerNameTest, DefaultCertificateMatchesEitherHostName) {
    const TestCertificates certs = MakeTestCertificates();
    CipherSetTrustPem(certs.caPem);
    auto identity = CipherServerIdentityFromPem(certs.serverCertPem, certs.serverKeyPem);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        CCipherSessionPair pair(identity);
        StartSession(pair.client.session, host);
        EXPECT_TRUE(pair.Pump()) << host;
    }
    CipherClearTrust();
}

}  // namespace
