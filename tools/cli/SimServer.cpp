/*
 * Runs the broker simulator inside the process when the build has it, and otherwise compiles a
 * second set of the same methods that report its absence, so callers need no conditional code.
 * Start makes a certificate if one is wanted, creates the Impl and starts the simulator; the
 * address, price and authority queries have real answers only after that. A null m_impl means no
 * simulator was started, and the queries then give port 0 or empty text.
 */
#include "tools/cli/SimServer.h"

#include "tools/cli/ThrowawayCertificate.h"

#if defined(KESTRIX_CLI_HAVE_SIM) && __has_include("sim/Simulator.h")
#include "sim/Simulator.h"
// Set only when the build asks for the simulator and its header can be found; either one missing
// selects the second set of methods below.
#define KESTRIX_CLI_SIM 1
#endif

namespace {

// The simulator's demo user and the contract the demo trades.
constexpr const char* kUser = "demo";
constexpr const char* kAccount = "DEMO001";
constexpr const char* kContract = "FUTA";
constexpr const char* kLoopback = "127.0.0.1";

}  // namespace

#ifdef KESTRIX_CLI_SIM

struct SimServer::Impl {
    // identity: the server certificate and key in cipher mode, else null.
    explicit Impl(const ThrowawayCertificate* identity) {
        kxsim::SimOptions options;
        if (identity != nullptr) {
            options.cipher = true;
            options.certificatePem = identity->serverPem;
            options.keyPem = identity->serverKeyPem;
            // Copied here because identity is a local of Start and is gone by the time the
            // authority is asked for.
            authorityPem = identity->authorityPem;
        }
        sim = std::make_unique<kxsim::Simulator>(options);
    }
    std::unique_ptr<kxsim::Simulator> sim;
    std::string authorityPem;
};

bool SimServer::Built() { return true; }

bool SimServer::Start(bool cipher, std::string& error) {
    ThrowawayCertificate identity;
    // Made before the Impl, so a failure here leaves m_impl as it was.
    if (cipher && !MakeThrowawayCertificate(identity, error)) return false;
    m_impl = std::make_unique<Impl>(cipher ? &identity : nullptr);
    if (m_impl->sim->Start(&error)) return true;
    // Dropped so that the queries see no simulator, and not one that failed to start.
    m_impl.reset();
    return false;
}

void SimServer::Stop() {
    if (m_impl) m_impl->sim->Stop();
}

namespace {

Endpoint Loopback(int port) { return Endpoint{kLoopback, port}; }

}  // namespace

Endpoint SimServer::Ssm() const { return Loopback(m_impl ? m_impl->sim->Port(kxsim::kSsm) : 0); }
Endpoint SimServer::Its() const { return Loopback(m_impl ? m_impl->sim->Port(kxsim::kIts) : 0); }
Endpoint SimServer::Curr() const { return Loopback(m_impl ? m_impl->sim->Port(kxsim::kCurr) : 0); }
std::string SimServer::Price(const std::string& contract) const { return m_impl ? m_impl->sim->Price(contract) : ""; }
std::string SimServer::AuthorityPem() const { return m_impl ? m_impl->authorityPem : ""; }

bool SimServer::SetPrice(const std::string& contract, const std::string& price, std::string& error) {
    if (!m_impl) {
        error = "the simulator is not running";
        return false;
    }
    if (m_impl->sim->SetPrice(contract, price)) return true;
    error = "the simulator took no price " + price + " for " + contract;
    return false;
}

#else

// Empty, but still defined: the unique_ptr to Impl needs a complete type where the destructor is
// compiled.
struct SimServer::Impl {};

bool SimServer::Built() { return false; }

bool SimServer::Start(bool, std::string& error) {
    error = "this kestrix-cli was built without the simulator";
    return false;
}

void SimServer::Stop() {}
Endpoint SimServer::Ssm() const { return {}; }
Endpoint SimServer::Its() const { return {}; }
Endpoint SimServer::Curr() const { return {}; }
std::string SimServer::Price(const std::string&) const { return ""; }
std::string SimServer::AuthorityPem() const { return ""; }

bool SimServer::SetPrice(const std::string&, const std::string&, std::string& error) {
    error = "no simulator in this build";
    return false;
}

#endif

SimServer::SimServer() = default;
SimServer::~SimServer() { Stop(); }

// The demo user's password is the simulator's published demo password: it
// is not a secret.
std::string SimServer::User() const { return kUser; }
std::string SimServer::Password() const { return kUser; }
std::string SimServer::Account() const { return kAccount; }
std::string SimServer::Contract() const { return kContract; }
