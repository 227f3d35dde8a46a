// kestrix-sim: runs the broker simulator until interrupted.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "sim/CommandLine.h"
#include "sim/Simulator.h"

namespace {

// The lines and messages kept per server for the control port's `received` and `sent`: enough to
// look back on, bounded however long the simulator runs.
constexpr size_t kTrafficKept = 10000;

// A signal handler may portably write a flag of this type; volatile makes the main loop read it
// afresh on each pass.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, since little else is allowed inside a handler; the shutdown itself runs in
// main.
void OnSignal(int) { g_stop = 1; }

}  // namespace

// Exits with 0 after help, version or a signalled stop, 2 for a bad command line and 1 when the
// simulator cannot start.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kxsim::SimOptions options;
    bool verbose = false;
    std::string error;
    switch (kxsim::CommandLine::Parse(args, options, verbose, error)) {
        case kxsim::CommandLine::Outcome::kHelp:
            std::cout << kxsim::CommandLine::Help();
            return 0;
        case kxsim::CommandLine::Outcome::kVersion:
            std::cout << kxsim::CommandLine::Version();
            return 0;
        case kxsim::CommandLine::Outcome::kError:
            std::cerr << "kestrix-sim: " << error << "\nTry 'kestrix-sim --help' for more information.\n";
            return 2;
        case kxsim::CommandLine::Outcome::kRun:
            break;
    }
    // Trace and warnings go to stderr, apart from the startup lines on stdout.
    if (verbose) options.trace = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    options.warn = [](const std::string& text) { std::fprintf(stderr, "kestrix-sim: %s\n", text.c_str()); };
    options.trafficLimit = kTrafficKept;
    // Copied now because `options` is moved into the simulator before the mode is printed.
    const bool cipher = options.cipher;
    // Installed before Start, so an interrupt during startup is remembered and the loop below ends
    // at once.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Without this, writing to a connection the client has closed could end the process instead of
    // returning an error.
    std::signal(SIGPIPE, SIG_IGN);
    kxsim::Simulator simulator(std::move(options));
    if (!simulator.Start(&error)) {
        std::cerr << "kestrix-sim: " << error << "\n";
        return 1;
    }
    std::string control;
    if (simulator.ControlPort() != 0) control = ", control 127.0.0.1:" + std::to_string(simulator.ControlPort());
    std::printf("kestrix-sim: SSM 127.0.0.1:%d, ITS 127.0.0.1:%d, curr 127.0.0.1:%d, %s mode%s\n",
                simulator.Port(kxsim::kSsm), simulator.Port(kxsim::kIts), simulator.Port(kxsim::kCurr),
                cipher ? "cipher" : "plain", control.c_str());
    if (const kxsim::ReplayScript* replay = simulator.Replay()) {
        std::printf("kestrix-sim: replaying %zu received lines and %zu requests to wait for",
                    replay->Count(kxsim::ReplayStep::kSend), replay->Count(kxsim::ReplayStep::kAwait));
        if (replay->Sessions() > 1)
            std::printf(" (the first of the file's %d sessions)", replay->Sessions());
        std::printf("\n");
    }
    // Output to a pipe or file is buffered, so without the flush a program waiting for the port
    // numbers would not see them while the loop runs.
    std::fflush(stdout);
    while (!g_stop) {
        struct timespec pause {
            0, 100000000
        };
        // Sleeps 100 ms at a time. A signal handled on this thread cuts the sleep short; one
        // handled on another thread is noticed at the next pass.
        nanosleep(&pause, nullptr);
    }
    simulator.Stop();
    return 0;
}
