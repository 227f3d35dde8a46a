// The TLS library cipher mode runs on, as it names itself at run time: the
// version of the libcrypto actually loaded, not of the headers built against.
#include <openssl/crypto.h>

#include "kestrix/Version.h"

extern "C" {

KESTRIX_API const char* KxTlsLibraryVersion(void) { return OpenSSL_version(OPENSSL_VERSION); }

}  // extern "C"
