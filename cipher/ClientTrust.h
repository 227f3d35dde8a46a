#pragma once

#include <mutex>
#include <string>

#include "cipher/TlsContext.h"

// The client side's process-wide trust settings: the anchors a server's
// certificate chain must lead to, and the name it must carry when one is set.
// Without anchors every server is refused. A session reads the settings each
// time it begins a connection, so a change applies from the next handshake.
class CClientTrust {
public:
    static CClientTrust& Instance();

    // Replaces the anchors with every certificate in the PEM text (at least
    // one). Throws CipherError and keeps the old anchors when the text holds
    // none or a damaged one.
    void SetAnchorsPem(const std::string& pem);
    void SetAnchorsFile(const std::string& path);
    void ClearAnchors();  // back to no trust: every server is refused

    // A DNS name or an IP address the server certificate must match; "" to
    // check the host the connection was made to instead.
    void SetServerName(const std::string& name);
    // Whether a connection without a server name set checks the certificate
    // against the host it was made to (the default). Off accepts any
    // certificate the anchors vouch for: unsafe.
    void SetPeerNameCheck(bool on);

    struct Snapshot {
        TlsContextPtr context;
        std::string serverName;
        bool peerNameCheck = true;
    };
    Snapshot Current();

private:
    CClientTrust();

    std::mutex m_lock;  // guards the three fields
    TlsContextPtr m_context;
    std::string m_serverName;
    bool m_peerNameCheck = true;
};
