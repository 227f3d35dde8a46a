#pragma once

#include <string>
#include <vector>

#include "tools/cli/Endpoint.h"

// What cipher mode checks the servers against, set for this process through
// the engine's trust settings: the authorities in a PEM file or text, and
// the servers' name when every server is reached by the same host name.
namespace ServerTrust {

// false with error set when the file or text holds no usable certificate.
bool FromFile(const std::string& path, const std::vector<Endpoint>& servers, std::string& error);
bool FromPem(const std::string& pem, const std::vector<Endpoint>& servers, std::string& error);

// The name every server certificate must carry: the servers' common host,
// "" (no name check, the chain is still checked) when they differ.
std::string ServerName(const std::vector<Endpoint>& servers);

}  // namespace ServerTrust
