/*
 * Builds a server's TLS context from a certificate chain and a private key, given as PEM text or
 * as files. Both routes load the certificate first, then the key, then check that the two belong
 * together. The private constructor is reached only after that check, so a CServerIdentity holds a
 * matching pair.
 */
#include "cipher/ServerIdentity.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "cipher/CipherError.h"
#include "cipher/OpenSslError.h"

namespace {

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The BIO reads the caller's string in place without copying it, so the string must outlive the
// BIO.
BioPtr MemoryBio(const std::string& text) {
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
    if (!bio) ThrowOpenSslError("reading the server identity");
    return bio;
}

void CheckKey(SSL_CTX* context) {
    if (SSL_CTX_check_private_key(context) != 1) ThrowOpenSslError("the private key does not match the certificate");
}

}  // namespace

std::shared_ptr<const CServerIdentity> CServerIdentity::FromPem(const std::string& certificateChainPem,
                                                                const std::string& privateKeyPem) {
    // Starts with an empty error queue, so that a later throw describes only this attempt.
    ERR_clear_error();
    TlsContextPtr context = MakeTlsContext(true);
    BioPtr certs = MemoryBio(certificateChainPem);
    // The first certificate in the text is taken as the server's own; those after it go into the
    // chain sent along with it.
    X509* leaf = PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr);
    if (leaf == nullptr) ThrowOpenSslError("reading the server certificate");
    // The context takes its own reference to the certificate, so ours is freed before the result
    // is tested and no path leaks it. The key below is handled the same way.
    const int used = SSL_CTX_use_certificate(context.get(), leaf);
    X509_free(leaf);
    if (used != 1) ThrowOpenSslError("using the server certificate");
    while (X509* intermediate = PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr)) {
        // add0 takes ownership on success only.
        if (SSL_CTX_add0_chain_cert(context.get(), intermediate) != 1) {
            X509_free(intermediate);
            ThrowOpenSslError("adding an intermediate certificate");
        }
    }
    ERR_clear_error();  // the end of the chain text
    BioPtr keyText = MemoryBio(privateKeyPem);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr);
    if (key == nullptr) ThrowOpenSslError("reading the private key");
    const int keyUsed = SSL_CTX_use_PrivateKey(context.get(), key);
    EVP_PKEY_free(key);
    if (keyUsed != 1) ThrowOpenSslError("using the private key");
    CheckKey(context.get());
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const CServerIdentity>(new CServerIdentity(std::move(context)));
}

std::shared_ptr<const CServerIdentity> CServerIdentity::FromFiles(const std::string& certificateChainPath,
                                                                  const std::string& privateKeyPath) {
    ERR_clear_error();
    TlsContextPtr context = MakeTlsContext(true);
    // Reads the same order as FromPem: the server's certificate first, then its intermediates.
    if (SSL_CTX_use_certificate_chain_file(context.get(), certificateChainPath.c_str()) != 1) {
        ThrowOpenSslError(("reading the server certificate " + certificateChainPath).c_str());
    }
    if (SSL_CTX_use_PrivateKey_file(context.get(), privateKeyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
        ThrowOpenSslError(("reading the private key " + privateKeyPath).c_str());
    }
    CheckKey(context.get());
    return std::shared_ptr<const CServerIdentity>(new CServerIdentity(std::move(context)));
}
