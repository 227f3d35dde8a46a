#include "tools/cli/SimServer.h"

// Until the simulator is part of the build, every start fails with a reason.

struct SimServer::Impl {};

SimServer::SimServer() = default;
SimServer::~SimServer() { Stop(); }

bool SimServer::Built() { return false; }

bool SimServer::Start(bool, std::string& error) {
    error = "this kestrix-cli was built without the simulator";
    return false;
}

void SimServer::Stop() {}
Endpoint SimServer::Ssm() const { return {}; }
Endpoint SimServer::Its() const { return {}; }
Endpoint SimServer::Curr() const { return {}; }
std::string SimServer::User() const { return ""; }
std::string SimServer::Password() const { return ""; }
std::string SimServer::Account() const { return ""; }
std::string SimServer::Contract() const { return ""; }
std::string SimServer::Price(const std::string&) const { return ""; }

bool SimServer::SetPrice(const std::string&, const std::string&, std::string& error) {
    error = "no simulator";
    return false;
}
