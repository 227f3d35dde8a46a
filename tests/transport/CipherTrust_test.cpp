/*
 * Checks the calls through which a host sets the trusted certificate, as text or as a file, and
 * the expected server name, by their answers of 1 or 0.
 */
#include "kestrix/CipherTrust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cipher/SessionCipher.h"
#include "tests/support/TestCertificates.h"

namespace {

TEST(CipherTrust, HostCallsAnswerOneWhenTakenAndZeroWhenRefused) {
    const TestCertificates certs = MakeTestCertificates();
    const std::string path = ::testing::TempDir() + "kestrix_host_trust_" + std::to_string(getpid()) + ".pem";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // KxCipherSetTrustFile reads it.
    std::ofstream(path, std::ios::binary) << certs.caPem;

    EXPECT_EQ(KxCipherSetTrustPem(certs.caPem.c_str()), 1);
    EXPECT_EQ(KxCipherSetTrustPem("no certificate here"), 0);
    EXPECT_EQ(KxCipherSetTrustPem(nullptr), 0);
    EXPECT_EQ(KxCipherSetTrustFile(path.c_str()), 1);
    EXPECT_EQ(KxCipherSetTrustFile((path + ".missing").c_str()), 0);
    EXPECT_EQ(KxCipherSetTrustFile(nullptr), 0);
    EXPECT_EQ(KxCipherSetServerName("localhost"), 1);
    // A null name is taken, unlike a null certificate or path.
    EXPECT_EQ(KxCipherSetServerName(nullptr), 1);

    std::remove(path.c_str());
    CipherClearTrust();
}

}  // namespace
