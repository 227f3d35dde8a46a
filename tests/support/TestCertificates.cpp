/*
 * Builds a certificate authority and a server certificate signed by it, wholly in memory, and
 * returns them with the server's key as PEM text. Each certificate is created with its names and
 * key, then given its extensions, then signed; a later change would invalidate the signature. The
 * authority comes first, because the server certificate takes its issuer name and key identifier
 * from it. A failed Require names the step and aborts.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "test certificates: %s failed\n", what);
        std::abort();
    }
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr MakeKey() {
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Require(key != nullptr, "key generation");
    return key;
}

// The context supplies the certificates that values such as "hash" and "keyid:always" are computed
// from, so the subject's public key must already be set. A self-issued certificate is passed as
// both cert and issuer.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Require(extension != nullptr, "certificate extension");
    Require(X509_add_ext(cert, extension, -1) == 1, "adding an extension");
    // X509_add_ext stores a copy, so this object still has to be freed here.
    X509_EXTENSION_free(extension);
}

// An unsigned certificate for `subjectKey` named `commonName`, issued by
// `issuer`; a null issuer makes it self-issued.
CertPtr MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, X509* issuer) {
    CertPtr cert(X509_new(), X509_free);
    Require(cert != nullptr, "certificate allocation");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    Require(X509_set_version(cert.get(), 2) == 1, "certificate version");
    unsigned char serial[16];
    Require(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    // With the top bit clear the serial fits in 16 encoded bytes: a first byte of 0xff becomes
    // 0x7f and needs no extra zero byte to stay positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    Require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr,
            "serial number");
    BN_free(number);
    // Starting an hour in the past tolerates a peer clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 86400);
    X509_NAME* name = X509_get_subject_name(cert.get());
    Require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                       -1, 0) == 1,
            "subject name");
    // A self-issued certificate copies its own subject as issuer, so the subject name must be
    // filled in before this.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    Require(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");
    Require(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    return cert;
}

void Sign(X509* cert, EVP_PKEY* key) { Require(X509_sign(cert, key, EVP_sha256()) > 0, "signing"); }

std::string CertPem(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    Require(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO and has no terminator, so it is copied by length before the BIO
    // is freed.
    return std::string(data, static_cast<std::size_t>(length));
}

std::string KeyPem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // The null cipher writes the key unencrypted, so it loads without a passphrase.
    Require(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "writing a key");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

TestCertificates MakeTestCertificates(const std::string& dnsName, const std::string& ipAddress) {
    KeyPtr caKey = MakeKey();
    CertPtr ca = MakeCertificate(caKey.get(), "Kestrix test authority", nullptr);
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server's "keyid:always" extension below copies this identifier and fails if the
    // authority has none.
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Sign(ca.get(), caKey.get());

    KeyPtr serverKey = MakeKey();
    const std::string commonName = dnsName.empty() ? "Kestrix test server" : dnsName;
    CertPtr server = MakeCertificate(serverKey.get(), commonName.c_str(), ca.get());
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    std::string altNames;
    if (!dnsName.empty()) altNames = "DNS:" + dnsName;
    if (!ipAddress.empty()) altNames += (altNames.empty() ? "IP:" : ",IP:") + ipAddress;
    if (!altNames.empty()) AddExtension(server.get(), ca.get(), NID_subject_alt_name, altNames);
    Sign(server.get(), caKey.get());

    return TestCertificates{CertPem(ca.get()), CertPem(server.get()), KeyPem(serverKey.get())};
}
