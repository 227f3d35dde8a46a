/*
 * Makes two P-256 keys and two certificates with OpenSSL, entirely in memory: an authority that
 * signs itself and a server certificate signed by that authority. Issue builds each certificate
 * and Pem turns the results into text. The authority has to come first, as the server's
 * certificate takes its issuer name, key identifier and signature from it.
 */
#include "tools/cli/ThrowawayCertificate.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr long kValidSeconds = 86400;  // a day: it lives for one run

// What the certificate says of itself, as extension texts.
struct Extension {
    int nid;
    const char* value;
};
constexpr Extension kAuthorityExtensions[] = {
    {NID_basic_constraints, "critical,CA:TRUE"},
    {NID_key_usage, "critical,keyCertSign,cRLSign"},
    {NID_subject_key_identifier, "hash"},
};
// keyid:always copies the issuer's key identifier, so it depends on the authority carrying the one
// that "hash" makes above. The alternative names cover both ways to address loopback, as a client
// matches the host it connected to against them.
constexpr Extension kServerExtensions[] = {
    {NID_basic_constraints, "critical,CA:FALSE"},
    {NID_key_usage, "critical,digitalSignature"},
    {NID_ext_key_usage, "serverAuth"},
    {NID_authority_key_identifier, "keyid:always"},
    {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
};

// Builds and signs one certificate; issuer null makes it self-signed.
template <size_t N>
Certificate Issue(EVP_PKEY* subjectKey, const char* name, X509* issuer, EVP_PKEY* signingKey,
                  const Extension (&extensions)[N]) {
    Certificate cert(X509_new(), X509_free);
    // Version numbers start at 0, so 2 means X.509 v3, the version that allows extensions.
    if (!cert || X509_set_version(cert.get(), 2) != 1) return Certificate(nullptr, X509_free);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return Certificate(nullptr, X509_free);
    serial[0] &= 0x7f;  // a positive serial number
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(serial, sizeof serial, nullptr), BN_free);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    // The chain stops at the first failing call. Validity starts 60 seconds back, so a slight
    // clock difference does not make the certificate not yet valid. With no issuer, the
    // certificate's own subject, filled in just before, becomes the issuer name.
    bool ok = number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get())) != nullptr &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds) != nullptr &&
              X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                                         -1, 0) == 1 &&
              X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer ? issuer : cert.get())) == 1 &&
              X509_set_pubkey(cert.get(), subjectKey) == 1;
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const Extension& extension : extensions) {
        if (!ok) break;
        // The key identifier "hash" is computed from the public key, so that must be set by now.
        // X509_add_ext stores a copy, which is why made is freed either way.
        X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, extension.nid, extension.value);
        ok = made != nullptr && X509_add_ext(cert.get(), made, -1) == 1;
        X509_EXTENSION_free(made);
    }
    // Signed last, since the signature covers the names, dates, key and extensions set above.
    if (!ok || X509_sign(cert.get(), signingKey, EVP_sha256()) <= 0) return Certificate(nullptr, X509_free);
    return cert;
}

// The PEM text a writer puts into a memory buffer; "" on failure.
template <typename Write>
std::string Pem(Write write) {
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || write(bio.get()) != 1) return "";
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied out before bio is freed.
    long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : "";
}

}  // namespace

bool MakeThrowawayCertificate(ThrowawayCertificate& out, std::string& error) {
    Key authorityKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Key serverKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Certificate authority(nullptr, X509_free), server(nullptr, X509_free);
    if (authorityKey && serverKey) {
        authority = Issue(authorityKey.get(), "kestrix-cli throwaway authority", nullptr, authorityKey.get(),
                          kAuthorityExtensions);
        if (authority)
            server = Issue(serverKey.get(), "localhost", authority.get(), authorityKey.get(), kServerExtensions);
    }
    if (server) {
        out.authorityPem = Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, authority.get()); });
        out.serverPem = Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
        out.serverKeyPem = Pem([&](BIO* bio) {
            return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    }
    if (out.authorityPem.empty() || out.serverPem.empty() || out.serverKeyPem.empty()) {
        char text[256] = "unknown cause";
        // This takes the oldest queued error; with none queued the text stays "unknown cause".
        unsigned long code = ERR_get_error();
        if (code != 0) ERR_error_string_n(code, text, sizeof text);
        error = std::string("a throwaway certificate could not be made: ") + text;
        return false;
    }
    return true;
}
