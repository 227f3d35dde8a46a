#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "cipher/FrameReader.h"
#include "cipher/SessionCipher.h"
#include "cipher/TlsContext.h"

// One session of the cipher library: a TLS connection over two memory
// buffers, with message framing inside it. A null identity makes a client.
class CTlsSession {
public:
    CTlsSession(std::shared_ptr<const CServerIdentity> identity, CipherMessageCallback onMessage,
                   CipherSendCallback onSend, void* context);
    ~CTlsSession();
    CTlsSession(const CTlsSession&) = delete;
    CTlsSession& operator=(const CTlsSession&) = delete;

    void Start(const std::string& peerHost);
    void PushOutgoing(const char* message, std::size_t length);
    void PushIncoming(const char* bytes, std::size_t count);

private:
    // All of these run with m_lock held.
    void BeginConnection();
    void Drive();
    void ReadMessages();
    void WriteMessage(const char* message, std::size_t length);
    void TransmitOutput();
    void ThrowIfFailed() const;
    [[noreturn]] void Fail(std::string what);
    std::string HandshakeFailure();

    std::mutex m_lock;  // serialises every call; held while the callbacks run
    const std::shared_ptr<const CServerIdentity> m_identity;
    const CipherMessageCallback m_onMessage;
    const CipherSendCallback m_onSend;
    void* const m_context;

    TlsContextPtr m_tlsContext;  // keeps the context of m_ssl alive
    SSL* m_ssl = nullptr;
    BIO* m_received = nullptr;  // bytes from the peer, read by TLS (owned by m_ssl)
    BIO* m_output = nullptr;    // bytes TLS wants transmitted (owned by m_ssl)
    bool m_handshakeDone = false;
    std::string m_failure;              // non-empty once the connection has failed
    std::deque<std::string> m_waiting;  // messages pushed before the handshake completed
    CFrameReader m_frames;
    std::string m_frame;  // header + message of the frame being written, storage reused
    std::string m_peerHost;  // the host of the current connection, "" when unknown
};
