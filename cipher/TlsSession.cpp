/*
 * Runs a TLS connection entirely in memory. PushIncoming puts the peer's bytes into one BIO, Drive
 * advances the handshake and decrypts from that BIO, and TransmitOutput hands what TLS left in the
 * other BIO to the send callback. Messages pushed before the handshake completes wait in m_waiting
 * and go out in order afterwards. A failure recorded by Fail is lasting: later pushes throw until
 * Start builds a fresh connection.
 */
#include "cipher/TlsSession.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "cipher/ClientTrust.h"
#include "cipher/OpenSslError.h"
#include "cipher/ServerIdentity.h"

// Builds a connection at once, so m_ssl and its BIOs exist before any push; nothing is transmitted
// until Start or a push drives it.
CTlsSession::CTlsSession(std::shared_ptr<const CServerIdentity> identity, CipherMessageCallback onMessage,
                               CipherSendCallback onSend, void* context)
    : m_identity(std::move(identity)), m_onMessage(onMessage), m_onSend(onSend), m_context(context) {
    std::lock_guard<std::mutex> guard(m_lock);
    BeginConnection();
}

CTlsSession::~CTlsSession() { SSL_free(m_ssl); }

void CTlsSession::Start(const std::string& peerHost) {
    std::lock_guard<std::mutex> guard(m_lock);
    // SSL_get_error also looks at this thread's error queue, so an entry left by earlier OpenSSL
    // use could make an ordinary wait for input look fatal.
    ERR_clear_error();
    m_peerHost = peerHost;
    BeginConnection();
    Drive();
}

void CTlsSession::PushOutgoing(const char* message, std::size_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    ERR_clear_error();
    ThrowIfFailed();
    // Refused before anything is queued or written and without calling Fail, so the session stays
    // usable; exactly kMaxFrame bytes still passes.
    if (length > CFrameReader::kMaxFrame) {
        throw CipherError("message of " + std::to_string(length) + " bytes exceeds the limit");
    }
    if (!m_handshakeDone) {
        m_waiting.emplace_back(message, length);
        Drive();  // a client that has not said hello yet does so now
        return;
    }
    WriteMessage(message, length);
    TransmitOutput();
}

void CTlsSession::PushIncoming(const char* bytes, std::size_t count) {
    std::lock_guard<std::mutex> guard(m_lock);
    ERR_clear_error();
    ThrowIfFailed();
    if (count > 0 && BIO_write(m_received, bytes, static_cast<int>(count)) != static_cast<int>(count)) {
        Fail(OpenSslErrorText("buffering received bytes"));
    }
    Drive();
}

// Works on locals and replaces the members only at the end, so a throw on the way leaves the
// previous m_ssl and its BIOs in place.
void CTlsSession::BeginConnection() {
    TlsContextPtr context;
    std::string serverName;
    if (m_identity) {
        context = m_identity->Context();
    } else {
        CClientTrust::Snapshot trust = CClientTrust::Instance().Current();
        context = std::move(trust.context);
        // A name set by the host wins; otherwise the certificate must name
        // the host this connection was made to.
        serverName = !trust.serverName.empty() ? std::move(trust.serverName)
                     : trust.peerNameCheck     ? m_peerHost
                                               : std::string();
    }
    SSL* ssl = SSL_new(context.get());
    BIO* received = BIO_new(BIO_s_mem());
    BIO* output = BIO_new(BIO_s_mem());
    if (ssl == nullptr || received == nullptr || output == nullptr) {
        SSL_free(ssl);
        BIO_free(received);
        BIO_free(output);
        ThrowOpenSslError("creating the TLS connection");
    }
    // An empty buffer means "more to come", not the end of the stream.
    BIO_set_mem_eof_return(received, -1);
    // The connection takes ownership of both BIOs here, so later error paths free only ssl.
    SSL_set_bio(ssl, received, output);
    if (m_identity) {
        SSL_set_accept_state(ssl);
    } else {
        SSL_set_connect_state(ssl);
        if (!serverName.empty()) {
            X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
            if (X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str()) != 1) {
                ERR_clear_error();  // not an address: a host name, also sent as the server name indication
                if (SSL_set_tlsext_host_name(ssl, serverName.c_str()) != 1 ||
                    SSL_set1_host(ssl, serverName.c_str()) != 1) {
                    SSL_free(ssl);
                    ThrowOpenSslError("setting the server name");
                }
            }
        }
    }
    SSL_free(m_ssl);
    m_ssl = ssl;
    m_received = received;
    m_output = output;
    m_tlsContext = std::move(context);
    m_handshakeDone = false;
    m_failure.clear();
    m_waiting.clear();
    m_frames.Reset();
}

// Does whatever the buffered bytes allow: handshake, reading, queued messages, then output. The
// second step is not an else, because the bytes that finish the handshake may be followed by
// application data already in the buffer.
void CTlsSession::Drive() {
    if (!m_handshakeDone) {
        // Handshakes of all sessions share the trust store and the server
        // identity; certificate checks of two handshakes at once race inside
        // the TLS library on those shared certificates. They take turns:
        // a handshake step runs no callback, so no other lock is taken here.
        static std::mutex handshakeTurns;
        int result;
        {
            std::lock_guard<std::mutex> turn(handshakeTurns);
            result = SSL_do_handshake(m_ssl);
        }
        if (result == 1) {
            m_handshakeDone = true;
        } else {
            const int error = SSL_get_error(m_ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                // Composed before the send callback runs, since host code could disturb this
                // thread's OpenSSL error queue.
                std::string what = HandshakeFailure();
                TransmitOutput();  // the alert tells the peer why
                Fail(std::move(what));
            }
        }
    }
    if (m_handshakeDone) {
        ReadMessages();
        while (!m_waiting.empty()) {
            WriteMessage(m_waiting.front().data(), m_waiting.front().size());
            m_waiting.pop_front();
        }
    }
    TransmitOutput();
}

void CTlsSession::ReadMessages() {
    char buffer[16384];
    // The callback runs under m_lock, which is not recursive, so it must not call back into this
    // session.
    auto deliver = [this](const char* text, int length) { m_onMessage(text, length, m_context); };
    for (;;) {
        std::size_t count = 0;
        const int result = SSL_read_ex(m_ssl, buffer, sizeof buffer, &count);
        if (result == 1) {
            try {
                m_frames.Feed(buffer, count, deliver);
            } catch (const CipherError& error) {
                // After a framing error the start of the next message is unknown, so the whole
                // session fails.
                Fail(error.what());
            }
            continue;
        }
        const int error = SSL_get_error(m_ssl, result);
        if (error == SSL_ERROR_WANT_READ) return;
        if (error == SSL_ERROR_ZERO_RETURN) Fail("the peer closed the session");
        Fail(OpenSslErrorText("reading from the session"));
    }
}

// Header and message go out in one write: a 5-byte message becomes 9 bytes. The encrypted result
// stays in m_output until TransmitOutput, and a short write counts as failure.
void CTlsSession::WriteMessage(const char* message, std::size_t length) {
    unsigned char header[4];
    CFrameReader::EncodeHeader(length, header);
    m_frame.assign(reinterpret_cast<const char*>(header), sizeof header);
    m_frame.append(message, length);
    std::size_t written = 0;
    if (SSL_write_ex(m_ssl, m_frame.data(), m_frame.size(), &written) != 1 || written != m_frame.size()) {
        Fail(OpenSslErrorText("writing to the session"));
    }
}

void CTlsSession::TransmitOutput() {
    char* data = nullptr;
    const long pending = BIO_get_mem_data(m_output, &data);
    if (pending <= 0) return;
    // The pointer refers to the BIO's own memory, so the callback must use or copy the bytes
    // before returning; the reset then discards them.
    m_onSend(data, static_cast<int>(pending), m_context);
    (void)BIO_reset(m_output);
}

void CTlsSession::ThrowIfFailed() const {
    if (!m_failure.empty()) throw CipherError("the session has failed: " + m_failure);
}

void CTlsSession::Fail(std::string what) {
    // Never left empty, because ThrowIfFailed takes an empty m_failure as a working session.
    m_failure = what.empty() ? "failure" : what;
    m_waiting.clear();
    throw CipherError(m_failure);
}

std::string CTlsSession::HandshakeFailure() {
    std::string what = OpenSslErrorText("handshake failed");
    const long verify = SSL_get_verify_result(m_ssl);
    if (!m_identity && verify != X509_V_OK) {
        what += "; server certificate refused: ";
        what += X509_verify_cert_error_string(verify);
    }
    return what;
}
