/*
 * Wraps one in-process simulator in plain C functions, so that C test programs can start it, steer
 * it and read what it received. The functions work on the single g_sim, so a start function must
 * have run before the others, apart from sim_stop, are called. Results are handed out as 1 or 0,
 * and texts are copied into the caller's buffers.
 */
#include "tests/capi/SimControl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "sim/ControlCommands.h"
#include "sim/Simulator.h"
#include "tests/support/TestCertificates.h"

namespace {
std::unique_ptr<kxsim::Simulator> g_sim;  // the C test's thread only
}  // namespace

extern "C" {

int sim_start(void) {
    g_sim = std::make_unique<kxsim::Simulator>();
    return g_sim->Start() ? 1 : 0;
}

void sim_stop(void) { g_sim.reset(); }

int sim_port(int server) { return g_sim->Port(server); }

int sim_set_price(const char* contract, const char* price) { return g_sim->SetPrice(contract, price) ? 1 : 0; }

void sim_mute(int server, int muted) { g_sim->SetMuted(server, muted != 0); }

void sim_delay(int server, int ms) { g_sim->DelayReplies(server, ms); }

void sim_close_connections(int server) { g_sim->CloseConnections(server); }

int sim_received(int server, const char* prefix) {
    int count = 0;
    for (const std::string& line : g_sim->Received(server))
        if (line.rfind(prefix, 0) == 0) ++count;
    return count;
}

int sim_received_line(int server, const char* prefix, int index, char* out, size_t size) {
    for (const std::string& line : g_sim->Received(server)) {
        // The index counts down on matching lines only, since the prefix test comes first: index 1
        // passes over the first match and takes the second.
        if (line.rfind(prefix, 0) != 0 || index-- != 0) continue;
        if (size == 0) return 1;
        // One byte is kept for the NUL; size 0 has already returned, as size - 1 would wrap round.
        const size_t length = std::min(line.size(), size - 1);
        std::memcpy(out, line.data(), length);
        out[length] = '\0';
        return 1;
    }
    return 0;
}

int sim_fill(const char* order_no, int lots) { return g_sim->FillOrder(order_no, lots) ? 1 : 0; }

int sim_cancel(const char* order_no) { return g_sim->CancelOrder(order_no) ? 1 : 0; }

int sim_restart_fresh(void) {
    kxsim::SimOptions options;
    options.ssmPort = g_sim->Port(kxsim::kSsm);
    options.itsPort = g_sim->Port(kxsim::kIts);
    // The ports are read first, then the old simulator is destroyed so that it no longer holds
    // them when the new one starts on them.
    g_sim.reset();
    g_sim = std::make_unique<kxsim::Simulator>(options);
    return g_sim->Start() ? 1 : 0;
}

void sim_send(int server, const char* messages) { g_sim->SendMessage(server, messages); }

void sim_send_raw(int server, const char* bytes) { g_sim->SendRaw(server, bytes); }

void sim_overlong(int server, size_t bytes) { g_sim->SendOverlongLine(server, bytes); }

int sim_start_cipher(char* other_ca_pem, size_t size) {
    const TestCertificates server = MakeTestCertificates();
    // A second set of certificates has its own authority, which did not sign the one the server
    // presents.
    const std::string other = MakeTestCertificates().caPem;
    // A buffer without room for the whole text and its NUL makes the start fail instead of getting
    // a cut certificate.
    if (size == 0 || other.size() >= size) return 0;
    std::memcpy(other_ca_pem, other.c_str(), other.size() + 1);
    kxsim::SimOptions options;
    options.cipher = true;
    options.certificatePem = server.serverCertPem;
    options.keyPem = server.serverKeyPem;
    g_sim = std::make_unique<kxsim::Simulator>(options);
    return g_sim->Start() ? 1 : 0;
}

int sim_wait_received(int server, const char* prefix, int timeout_ms) {
    return g_sim->WaitForReceived(server, prefix, timeout_ms) ? 1 : 0;
}

int sim_control(const char* command) {
    bool close = false;
    return kxsim::ControlCommands::Run(*g_sim, command, close).rfind("ok", 0) == 0 ? 1 : 0;
}

}  // extern "C"
