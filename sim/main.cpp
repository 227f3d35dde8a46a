// kestrix-sim: runs the broker simulator until interrupted.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "sim/CommandLine.h"
#include "sim/Simulator.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kxsim::SimOptions options;
    bool verbose = false;
    std::string error;
    switch (kxsim::CommandLine::Parse(args, options, verbose, error)) {
        case kxsim::CommandLine::Outcome::kHelp:
            std::cout << kxsim::CommandLine::Help();
            return 0;
        case kxsim::CommandLine::Outcome::kError:
            std::cerr << "kestrix-sim: " << error << "\n" << kxsim::CommandLine::Help();
            return 2;
        case kxsim::CommandLine::Outcome::kRun:
            break;
    }
    if (verbose) options.trace = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    const bool cipher = options.cipher;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    kxsim::Simulator simulator(std::move(options));
    if (!simulator.Start(&error)) {
        std::cerr << "kestrix-sim: " << error << "\n";
        return 1;
    }
    std::printf("kestrix-sim: SSM 127.0.0.1:%d, ITS 127.0.0.1:%d, curr 127.0.0.1:%d, %s mode\n",
                simulator.Port(kxsim::kSsm), simulator.Port(kxsim::kIts), simulator.Port(kxsim::kCurr),
                cipher ? "cipher" : "plain");
    std::fflush(stdout);
    while (!g_stop) {
        struct timespec pause {
            0, 100000000
        };
        nanosleep(&pause, nullptr);
    }
    simulator.Stop();
    return 0;
}
