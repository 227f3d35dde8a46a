#pragma once

#include <memory>
#include <string>

#include "tools/cli/Endpoint.h"

// The broker simulator run inside this process on free loopback ports, with
// the demo's account.
class SimServer {
public:
    SimServer();
    ~SimServer();  // stops the simulator
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    static bool Built();  // false when this program was built without the simulator

    // In cipher mode the simulator serves a throwaway certificate made here.
    bool Start(bool cipher, std::string& error);
    void Stop();

    Endpoint Ssm() const;
    Endpoint Its() const;
    Endpoint Curr() const;
    std::string User() const;
    std::string Password() const;
    std::string Account() const;
    // Cipher mode: the authority that signed the simulator's certificate,
    // which the engine is to trust ("" in plain mode).
    std::string AuthorityPem() const;
    // A contract the simulated market quotes, and its price now.
    std::string Contract() const;
    std::string Price(const std::string& contract) const;

    // Moves the market in contract to price.
    bool SetPrice(const std::string& contract, const std::string& price, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
