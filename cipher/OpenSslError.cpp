/*
 * Turns OpenSSL's queued errors into text, oldest first, for the CipherError exceptions.
 */
#include "cipher/OpenSslError.h"

#include <openssl/err.h>

#include "cipher/CipherError.h"

std::string OpenSslErrorText(const char* doing) {
    std::string text(doing);
    const char* separator = ": ";
    char buffer[256];
    // ERR_get_error removes each entry it returns; with nothing queued the text is just the
    // prefix.
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += separator;
        text += buffer;
        separator = "; ";
    }
    return text;
}

void ThrowOpenSslError(const char* doing) { throw CipherError(OpenSslErrorText(doing)); }
