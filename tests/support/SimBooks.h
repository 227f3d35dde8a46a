#pragma once

#include <map>
#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "sim/SimOptions.h"
#include "sim/Simulator.h"

namespace kxtest {

// Order number -> status, as a book shows them.
using OrderStatuses = std::map<std::string, std::string>;

// The engine's order book.
OrderStatuses EngineOrderStatuses(CKestrix& engine);
// The simulator's own orders of account.
OrderStatuses SimOrderStatuses(kxsim::Simulator& sim, const std::string& account);
// Order requests ("ORD|...") the simulator's ITS server received.
size_t SimOrderRequests(kxsim::Simulator& sim);

// Simulator options for plain mode, or cipher mode with the test program's throwaway
// certificate, which this process then trusts.
kxsim::SimOptions SimOptionsFor(bool cipher);

// Stops sim and starts a fresh one with options on the same SSM, ITS and curr ports: a server
// restart that forgot every order (and numbers new ones after the last it gave). False (error
// says why) when the new one did not start.
bool RestartForgetful(std::unique_ptr<kxsim::Simulator>& sim, kxsim::SimOptions options, std::string* error);

}  // namespace kxtest
