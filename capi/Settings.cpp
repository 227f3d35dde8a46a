/*
 * Passes the host's version, log and trust calls on to the library and translates the answers. For
 * the setters that can fail, 1 becomes KX_OK and anything else becomes an error code with a reason
 * recorded for the calling thread.
 */
#include "kestrix/Kestrix.h"
#include "kestrix/kestrix_c.h"
#include "capi/LastError.h"
#include "logging/LogSwitch.h"
#include "kestrix/Version.h"

extern "C" {

// The library's own version calls, in this interface's calling convention.
KX_C_API const char* KX_CALL kx_version(void) { return KxVersion(); }

KX_C_API int KX_CALL kx_version_number(void) { return KxVersionNumber(); }

KX_C_API int KX_CALL kx_set_log_flag(int on) {
    g_logFlag = on != 0 ? 1 : 0;
    return KX_OK;
}

KX_C_API int KX_CALL kx_set_log_key(const char* key, int length) {
    // Only null and empty keys are stopped here; the upper bound rests on SetLogKey's answer,
    // which yields the same reason.
    if (key == nullptr || length < 1) return KxCFail(KX_E_ARGUMENT, "a log key is 1 to 56 bytes");
    return CKestrix::SetLogKey(key, length) == 1 ? KX_OK : KxCFail(KX_E_ARGUMENT, "a log key is 1 to 56 bytes");
}

KX_C_API int KX_CALL kx_set_log_folder(const char* folder) {
    return CKestrix::SetLogFolder(folder) == 1 ? KX_OK : KxCFail(KX_E_FAILED, "the log folder setting was not taken");
}

KX_C_API int KX_CALL kx_cipher_trust_pem(const char* pem) {
    // Null gets its own code, so KX_E_BAD_VALUE means that text was given but not accepted.
    if (pem == nullptr) return KxCFail(KX_E_ARGUMENT, "null PEM text");
    return KxCipherSetTrustPem(pem) == 1 ? KX_OK : KxCFail(KX_E_BAD_VALUE, "no usable certificate in the PEM text");
}

KX_C_API int KX_CALL kx_cipher_trust_file(const char* path) {
    if (path == nullptr) return KxCFail(KX_E_ARGUMENT, "null path");
    return KxCipherSetTrustFile(path) == 1 ? KX_OK : KxCFail(KX_E_BAD_VALUE, "no usable certificate in the file");
}

KX_C_API int KX_CALL kx_cipher_server_name(const char* name) {
    return KxCipherSetServerName(name) == 1 ? KX_OK : KxCFail(KX_E_FAILED, "the server name was not taken");
}

}  // extern "C"
