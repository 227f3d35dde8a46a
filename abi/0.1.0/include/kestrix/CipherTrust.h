#pragma once

#include "kestrix/Export.h"

// Trust settings of cipher mode (Start(1)), process-wide, read each time a
// connection begins its handshake. A server is accepted only when its
// certificate chain leads to one of the trust anchors set here, and, when a
// server name is set, when its certificate carries that name. With no anchors
// set, every encrypted connection is refused.
extern "C" {

// Replaces the trust anchors with the certificates in a PEM text (one or
// more). Returns 1 when taken, 0 when the text holds no certificate or a
// damaged one (the earlier anchors stay).
KESTRIX_API int KxCipherSetTrustPem(const char* pem);

// As KxCipherSetTrustPem, reading the PEM text from a file.
KESTRIX_API int KxCipherSetTrustFile(const char* path);

// The DNS name or IP address every server certificate must carry; null or ""
// for no name check. Returns 1.
KESTRIX_API int KxCipherSetServerName(const char* name);
}
