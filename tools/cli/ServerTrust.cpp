/*
 * Loads the authorities first and, only if that worked, sets the name to check, both through
 * engine calls that hold for the whole process.
 */
#include "tools/cli/ServerTrust.h"

#include <kestrix/Kestrix.h>

namespace ServerTrust {

namespace {

bool Named(const std::vector<Endpoint>& servers) { return KxCipherSetServerName(ServerName(servers).c_str()) == 1; }

}  // namespace

// Servers with port 0 don't count: hosts a, b (port 0) and a give "a", while a and b both in use
// give "". No server in use gives "" too.
std::string ServerName(const std::vector<Endpoint>& servers) {
    std::string name;
    for (const Endpoint& server : servers) {
        if (server.port == 0) continue;  // not used
        if (!name.empty() && server.host != name) return "";
        name = server.host;
    }
    return name;
}

bool FromFile(const std::string& path, const std::vector<Endpoint>& servers, std::string& error) {
    if (KxCipherSetTrustFile(path.c_str()) != 1) {
        error = "no certificate could be read from " + path;
        return false;
    }
    return Named(servers);
}

bool FromPem(const std::string& pem, const std::vector<Endpoint>& servers, std::string& error) {
    if (KxCipherSetTrustPem(pem.c_str()) != 1) {
        error = "the authority's certificate was not taken";
        return false;
    }
    return Named(servers);
}

}  // namespace ServerTrust
