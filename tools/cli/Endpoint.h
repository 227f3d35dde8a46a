#pragma once

#include <string>

// A server address given as HOST:PORT.
struct Endpoint {
    std::string host;
    int port = 0;
};

// false when text is not HOST:PORT with a port from 1 to 65535 and a host of
// letters, digits, '.', '-' and ':' only (bracketed IPv6 is not taken).
bool ParseEndpoint(const std::string& text, Endpoint& out);
