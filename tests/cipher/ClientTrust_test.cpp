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

    bool Handshakes() {
        CCipherSessionPair pair(CipherServerIdentityFromPem(m_certs.serverCertPem, m_certs.serverKeyPem));
        StartSession(pair.client.session);
        return pair.Pump();
    }

    std::string WriteFile(const std::string& text) {
        std::ofstream(m_path, std::ios::binary) << text;
        return m_path;
    }

    TestCertificates m_certs = MakeTestCertificates();
    // One file per test process: the tests of this program run in parallel.
    std::string m_path = ::testing::TempDir() + "kestrix_trust_test_" + std::to_string(getpid()) + ".pem";
};

TEST_F(ClientTrustTest, AnchorsFromFileOrTextWithOtherCertificatesBeside) {
    const TestCertificates other = MakeTestCertificates();
    CipherSetTrustFile(WriteFile(other.caPem + m_certs.caPem));
    EXPECT_TRUE(Handshakes());
    CipherSetTrustPem(other.caPem);
    EXPECT_FALSE(Handshakes());
    CipherSetTrustPem(m_certs.caPem + other.caPem);
    EXPECT_TRUE(Handshakes());
}

TEST_F(ClientTrustTest, RefusedSettingKeepsTheEarlierAnchors) {
    CipherSetTrustPem(m_certs.caPem);
    std::string damaged = m_certs.caPem;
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
    ASSERT_TRUE(pair.Pump());
    CipherClearTrust();
    pair.RenewServer();
    StartSession(pair.client.session);
    EXPECT_FALSE(pair.Pump());
    EXPECT_FALSE(pair.client.error.empty());
}

}  // namespace
