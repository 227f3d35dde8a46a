/*
 * Holds one set of client trust settings for the process. New anchors are loaded into a fresh TLS
 * context that replaces the current one only when complete, so a failed load changes nothing.
 * Current copies all three fields under the lock, which gives a session a consistent set and keeps
 * its context alive after a later swap.
 */
#include "cipher/ClientTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <sstream>

#include "cipher/CipherError.h"
#include "cipher/OpenSslError.h"

CClientTrust& CClientTrust::Instance() {
    static CClientTrust trust;
    return trust;
}

CClientTrust::CClientTrust() : m_context(MakeTlsContext(false)) {}

void CClientTrust::SetAnchorsPem(const std::string& pem) {
    // Errors left by earlier OpenSSL calls on this thread would otherwise end up in this call's
    // error text.
    ERR_clear_error();
    TlsContextPtr context = MakeTlsContext(false);
    X509_STORE* store = SSL_CTX_get_cert_store(context.get());
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) ThrowOpenSslError("reading the trust anchors");
    int count = 0;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // The store takes its own reference, so ours is released whether or not the add succeeded.
        const int added = X509_STORE_add_cert(store, cert);
        X509_free(cert);
        if (added != 1) ThrowOpenSslError("adding a trust anchor");
        ++count;
    }
    // The loop ends on the end of the text (PEM "no start line") or on a damaged block.
    const unsigned long last = ERR_peek_last_error();
    // With two certificates the third read reports "no start line", which is the normal end. Text
    // with no certificate ends the same way, so the count is tested below.
    if (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE) {
        ERR_clear_error();
    } else if (last != 0) {
        ThrowOpenSslError("reading the trust anchors");
    }
    if (count == 0) throw CipherError("reading the trust anchors: no certificate found");
    // Locked only for the swap, so parsing does not hold up a session calling Current.
    std::lock_guard<std::mutex> guard(m_lock);
    m_context = std::move(context);
}

void CClientTrust::SetAnchorsFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw CipherError("reading the trust anchors: cannot open " + path);
    std::ostringstream text;
    text << file.rdbuf();
    SetAnchorsPem(text.str());
}

void CClientTrust::ClearAnchors() {
    TlsContextPtr context = MakeTlsContext(false);
    std::lock_guard<std::mutex> guard(m_lock);
    m_context = std::move(context);
}

void CClientTrust::SetServerName(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_serverName = name;
}

void CClientTrust::SetPeerNameCheck(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_peerNameCheck = on;
}

CClientTrust::Snapshot CClientTrust::Current() {
    std::lock_guard<std::mutex> guard(m_lock);
    return Snapshot{m_context, m_serverName, m_peerNameCheck};
}
