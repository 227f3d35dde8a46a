#include "cipher/ServerIdentity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cipher/SessionCipher.h"
#include "tests/support/CipherSessionPair.h"
#include "tests/support/TestCertificates.h"

namespace {

TEST(ServerIdentity, RefusesMissingDamagedOrMismatchedParts) {
    const TestCertificates certs = MakeTestCertificates();
    const TestCertificates other = MakeTestCertificates();
    struct Case {
        const char* name;
        std::string cert;
        std::string key;
    };
    const Case cases[] = {
        {"no certificate", "", certs.serverKeyPem},
        {"no key", certs.serverCertPem, ""},
        {"key of another certificate", certs.serverCertPem, other.serverKeyPem},
        {"garbage key", certs.serverCertPem, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(CipherServerIdentityFromPem(c.cert, c.key), CipherError) << c.name;
    }
    EXPECT_THROW(CipherServerIdentityFromFiles("/nonexistent/cert.pem", "/nonexistent/key.pem"), CipherError);
}

TEST(ServerIdentity, FromFilesServesAHandshake) {
    const TestCertificates certs = MakeTestCertificates();
    const std::string certPath = ::testing::TempDir() + "kestrix_identity_cert_" + std::to_string(getpid()) + ".pem";
    const std::string keyPath = ::testing::TempDir() + "kestrix_identity_key_" + std::to_string(getpid()) + ".pem";
    std::ofstream(certPath, std::ios::binary) << certs.serverCertPem;
    std::ofstream(keyPath, std::ios::binary) << certs.serverKeyPem;
    auto identity = CipherServerIdentityFromFiles(certPath, keyPath);
    std::remove(keyPath.c_str());
    std::remove(certPath.c_str());

    CipherSetTrustPem(certs.caPem);
    CCipherSessionPair pair(identity);
    PushOutgoingMsg(pair.client.session, "hi\n", 3);
    EXPECT_TRUE(pair.Pump()) << pair.client.error;
    EXPECT_EQ(pair.server.messages, std::vector<std::string>{"hi\n"});
    CipherClearTrust();
}

}  // namespace
