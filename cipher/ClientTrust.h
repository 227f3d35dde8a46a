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

    // A DNS name or an IP address the server certificate must match; "" for
    // no name check.
    void SetServerName(const std::string& name);

    struct Snapshot {
        TlsContextPtr context;
        std::string serverName;
    };
    Snapshot Current();

private:
    CClientTrust();

    std::mutex m_lock;  // guards both fields
    TlsContextPtr m_context;
    std::string m_serverName;
};
