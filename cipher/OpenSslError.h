#pragma once

#include <string>

// Drains this thread's OpenSSL error queue into one readable text, prefixed
// with what was being done ("loading the trust anchors: ...").
std::string OpenSslErrorText(const char* doing);

// Throws CipherError with OpenSslErrorText(doing).
[[noreturn]] void ThrowOpenSslError(const char* doing);
