#pragma once

#include <memory>
#include <string>

#include "cipher/TlsContext.h"

// What a server session proves itself with: a certificate (followed by any
// intermediate certificates) and its private key. Immutable once made, so
// many sessions on many threads may share one.
class CServerIdentity {
public:
    // Each throws CipherError when a part is missing, damaged, or the key
    // does not belong to the certificate.
    static std::shared_ptr<const CServerIdentity> FromPem(const std::string& certificateChainPem,
                                                          const std::string& privateKeyPem);
    static std::shared_ptr<const CServerIdentity> FromFiles(const std::string& certificateChainPath,
                                                            const std::string& privateKeyPath);

    const TlsContextPtr& Context() const { return m_context; }

private:
    explicit CServerIdentity(TlsContextPtr context) : m_context(std::move(context)) {}

    TlsContextPtr m_context;
};
