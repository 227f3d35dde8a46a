// Runs an acceptance script: a fresh simulator (demo accounts, hand-set clock) and a fresh engine
// started in plain mode, driven step by step as a host would drive it. A step that fails is
// reported at its script line and ends the run.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestrix/Kestrix.h"
#include "sim/Simulator.h"
#include "tests/acceptance/Script.h"

namespace kxaccept {

class ScriptRunner {
public:
    // cipher: the simulator and the engine speak through the session cipher library.
    explicit ScriptRunner(bool cipher = false);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs every step; "" when all passed, else "<line>: <what failed>".
    std::string Run(const Script& script);

private:
    using Handler = std::string (ScriptRunner::*)(const Step&);
    static const std::map<std::string, Handler>& Handlers();

    std::string Login(const Step& step);
    std::string Logout(const Step& step);
    std::string Do(const Step& step);
    std::string Block(const Step& step);
    std::string Result(const Step& step);
    std::string Get(const Step& step);
    std::string Wait(const Step& step);
    std::string Received(const Step& step);
    std::string NotReceived(const Step& step);
    std::string Send(const Step& step);
    std::string SendRaw(const Step& step);
    std::string Fault(const Step& step);
    std::string Market(const Step& step);
    std::string SimOrder(const Step& step);
    std::string Engine(const Step& step);
    std::string Pause(const Step& step);
    // "after <ms> <step>": runs a server-side step (send, send-raw, fault, market) on a helper
    // thread after a delay, so that it lands while the host is blocked in a call.
    std::string After(const Step& step);

    // Makes the action of a do/block step; "" or why not. `expected` gets the "-> n" value.
    std::string MakeAction(const Step& step, int& expected);
    // The compared query of a get/wait step, read once: "" when it holds.
    std::string CheckQuery(const Step& step);
    // "" when a received line after the server's cursor matches (and moves the cursor past it).
    std::string FindReceived(int server, const std::string& pattern, bool advance);

    bool cipher_;
    kxsim::Simulator sim_;
    std::unique_ptr<CKestrix> engine_;
    std::unique_ptr<CAction> last_;   // the action of the last login/do/block step
    std::array<size_t, 3> cursor_{};  // per server: received lines already matched
    std::vector<std::thread> later_;  // the helper threads of "after" steps, joined at the end
};

}  // namespace kxaccept
