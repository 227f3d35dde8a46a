/*
 * Passes the host's key to the process-wide cipher log; exceptions become 0.
 */
#include "kestrix/Kestrix.h"
#include "logging/EncryptedLog.h"

int CKestrix::SetLogKey(const char* key, int length) {
    try {
        return CCipherLog::Global().SetKey(reinterpret_cast<const unsigned char*>(key), length);
    } catch (...) {
        return 0;
    }
}
