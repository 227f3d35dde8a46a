/*
 * Checks that a freshly made server certificate verifies for a loopback address under the
 * authority made with it, and not for another address or under another run's authority. The PEM
 * text is parsed back and put through OpenSSL's own chain verification, so signature, validity
 * period, purpose and address are judged together.
 */
#include "tools/cli/ThrowawayCertificate.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Certificate Read(const std::string& pem) {
    // The BIO reads the string's bytes in place, so pem must outlive it; text that does not parse
    // gives a null certificate.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    return Certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
}

// Whether the server certificate checks out against the authority as a TLS
// client checks it, for the given loopback address.
bool Verifies(const ThrowawayCertificate& made, const std::string& authorityPem, const char* ip) {
    Certificate authority = Read(authorityPem), server = Read(made.serverPem);
    if (!authority || !server) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    // The store takes its own reference, so authority is still freed by its own pointer.
    X509_STORE_add_cert(store.get(), authority.get());
    X509_STORE_CTX_init(context.get(), store.get(), server.get(), nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set1_ip_asc(param, ip);
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace

TEST(ThrowawayCertificateTest, TheServerCertificateChecksOutOnlyForLoopbackUnderItsOwnAuthority) {
    ThrowawayCertificate first, second;
    std::string error;
    ASSERT_TRUE(MakeThrowawayCertificate(first, error)) << error;
    ASSERT_TRUE(MakeThrowawayCertificate(second, error)) << error;
    EXPECT_NE(first.serverKeyPem.find("PRIVATE KEY"), std::string::npos);
    EXPECT_TRUE(Verifies(first, first.authorityPem, "127.0.0.1"));
    // Same chain as the check above, so only the address can make this one fail.
    EXPECT_FALSE(Verifies(first, first.authorityPem, "10.0.0.1"));
    // Every run makes a fresh authority: one run's certificate is no good under another's.
    EXPECT_NE(first.authorityPem, second.authorityPem);
    EXPECT_FALSE(Verifies(first, second.authorityPem, "127.0.0.1"));
}
