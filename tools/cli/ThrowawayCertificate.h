#pragma once

#include <string>

// A certificate authority and a loopback server certificate signed by it,
// made fresh in memory for one run of the simulator in cipher mode. Nothing
// of it is written anywhere; the authority's key is gone once it is made.
struct ThrowawayCertificate {
    std::string authorityPem;  // what the engine trusts
    std::string serverPem;     // the simulator's certificate, for 127.0.0.1 and localhost
    std::string serverKeyPem;  // its private key
};

// false with error set when OpenSSL could not make them.
bool MakeThrowawayCertificate(ThrowawayCertificate& out, std::string& error);
