// How a simulator is set up: ports, mode, accounts, contracts, seed, market timer and clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/AccountBook.h"
#include "sim/BrokerLimits.h"
#include "sim/Market.h"
#include "sim/Portfolio.h"

namespace kxsim {

struct SimOptions {
    int ssmPort = 0;  // 0 = an ephemeral port, read back with Simulator::Port
    int itsPort = 0;
    int currPort = 0;
    int controlPort = -1;  // the control port: -1 = none, 0 = an ephemeral port (Simulator::ControlPort)
    // Cipher mode: every connection runs TLS 1.3 with the server's certificate (followed by any
    // intermediates) and private key, taken as PEM text when given, otherwise from the files.
    bool cipher = false;
    std::string certificateFile;
    std::string keyFile;
    std::string certificatePem;
    std::string keyPem;
    AccountBook accounts = AccountBook::Demo();
    Market market = DemoMarket();
    std::vector<std::pair<std::string, BodRecord>> bod = DemoBod();  // (account, position)
    uint64_t seed = 1;
    int tickMs = 0;                                 // market random-walk period; 0 = prices move only on command
    int64_t clockStart = 20240102090000;            // hand-set clock; 0 = follow the local time
    std::function<void(const std::string&)> trace;  // every line in and out, and connection events
    // The state file (see StateFile): read at Start, written while the state changes. "" = none.
    std::string stateFile;
    // Problems no request answers for, such as a state file that cannot be written; null = ignored.
    std::function<void(const std::string&)> warn;
    BrokerLimits limits;      // the broker's checks on orders; all off by default
    size_t trafficLimit = 0;  // lines and messages kept per server for inspection; 0 = all
    // A recorded session to play to the host instead of the broker's servers (see ReplayPlayer):
    // the lines of `kestrix-logcat --json`, read at Start. "" = none.
    std::string replayFile;
    double replaySpeed = 1.0;  // the recorded gaps are divided by it; 0 = no gaps
    // The number of the first order (a state file's numbering takes its place). A test's restart
    // that forgot every order, as a broker whose numbering outlives its books, starts above the
    // last number the old simulator gave.
    int64_t firstOrderNo = 100001;

    static Market DemoMarket();
    static std::vector<std::pair<std::string, BodRecord>> DemoBod();
};

}  // namespace kxsim
