/*
 * Builds an OpenSSL context for one role, refusing versions below TLS 1.3 and keeping no session
 * cache; a client context also fails the handshake when the server's certificate does not verify.
 */
#include "cipher/TlsContext.h"

#include "cipher/OpenSslError.h"

TlsContextPtr MakeTlsContext(bool server) {
    SSL_CTX* raw = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (raw == nullptr) ThrowOpenSslError("creating the TLS context");
    // From here the shared pointer owns raw, so a throw below still frees it.
    TlsContextPtr context(raw, SSL_CTX_free);
    if (SSL_CTX_set_min_proto_version(raw, TLS1_3_VERSION) != 1) ThrowOpenSslError("requiring TLS 1.3");
    if (server) {
        // Sessions are never resumed: no tickets, no session cache.
        SSL_CTX_set_num_tickets(raw, 0);
        SSL_CTX_set_session_cache_mode(raw, SSL_SESS_CACHE_OFF);
    } else {
        SSL_CTX_set_verify(raw, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_session_cache_mode(raw, SSL_SESS_CACHE_OFF);
    }
    return context;
}
