#pragma once

#include <openssl/ssl.h>

#include <memory>

// An OpenSSL context shared by the sessions made from it; it lives until the
// last of them is gone.
using TlsContextPtr = std::shared_ptr<SSL_CTX>;

// A new context for one role, TLS 1.3 only. Throws CipherError on failure.
TlsContextPtr MakeTlsContext(bool server);
