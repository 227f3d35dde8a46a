#pragma once

#include "kestrix/Export.h"

// Trust settings of cipher mode (Start(1)), process-wide, read each time a
// connection begins its handshake. A server is accepted only when its
// certificate chain leads to one of the trust anchors set here, and when its
// certificate carries the server name set here or, with none set, the host
// name or address given to Login for that connection. With no anchors set,
// every encrypted connection is refused.
extern "C" {

// Replaces the trust anchors with the certificates in a PEM text (one or
// more). Returns 1 when taken, 0 when the text holds no certificate or a
// damaged one (the earlier anchors stay).
KESTRIX_API int KxCipherSetTrustPem(const char* pem);

// As KxCipherSetTrustPem, reading the PEM text from a file.
KESTRIX_API int KxCipherSetTrustFile(const char* path);

// The DNS name or IP address every server certificate must carry; null or ""
// to check each connection's certificate against the host given to Login
// instead. Returns 1. Any thread; applies from the next handshake.
KESTRIX_API int KxCipherSetServerName(const char* name);

/// Switches the check of a server certificate against the host given to
/// Login, made while no server name is set, on (on non-zero, the default) or
/// off (0).
///
/// UNSAFE when off: any certificate the trust anchors vouch for is then
/// accepted, whatever name it carries, so anyone holding one (for any host)
/// can pose as the server and read the password. For closed test networks
/// only. A server name set with KxCipherSetServerName is checked either way.
///
/// @return 1 always. Any thread; does not block; applies from the next handshake.
KESTRIX_API int KxCipherSetPeerNameCheck(int on);
}
