#pragma once

#include <stdexcept>
#include <string>

// Every failure of the session cipher library: a bad configuration, a failed
// handshake or certificate check, a damaged or oversized frame, a TLS alert.
// The connections catch it and go offline.
class CipherError : public std::runtime_error {
public:
    explicit CipherError(const std::string& what) : std::runtime_error(what) {}
};
