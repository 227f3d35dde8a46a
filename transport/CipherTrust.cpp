/*
 * Hands trust settings to the session cipher library, turning its exceptions into a plain answer:
 * 1 when taken, 0 when refused.
 */
#include "kestrix/CipherTrust.h"

#include "cipher/SessionCipher.h"

namespace {

// No exception leaves these calls: a refused setting answers 0.
template <class Setting>
int Taken(Setting&& setting) {
    try {
        setting();
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

int KxCipherSetTrustPem(const char* pem) {
    return pem != nullptr && Taken([&] { CipherSetTrustPem(pem); });
}

int KxCipherSetTrustFile(const char* path) {
    return path != nullptr && Taken([&] { CipherSetTrustFile(path); });
}

int KxCipherSetServerName(const char* name) {
    // Null becomes an empty name here, whereas a null PEM or path is refused.
    return Taken([&] { CipherSetServerName(name != nullptr ? name : ""); });
}

int KxCipherSetPeerNameCheck(int on) {
    return Taken([&] { CipherSetPeerNameCheck(on != 0); });
}
