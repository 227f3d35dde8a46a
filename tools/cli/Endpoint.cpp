/*
 * Splits and checks an address in one pass, and writes to the result only once both halves have
 * passed.
 */
#include "tools/cli/Endpoint.h"

#include <cctype>
#include <charconv>

bool ParseEndpoint(const std::string& text, Endpoint& out) {
    // The last colon separates the port, so "::1:7001" gives host "::1" and port 7001.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string host = text.substr(0, colon);
    for (char ch : host)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != ':') return false;
    int port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, port);
    // Requiring the end of the text rejects "80x".
    if (error != std::errc() || end != last || port < 1 || port > 65535) return false;
    out.host = host;
    out.port = port;
    return true;
}
