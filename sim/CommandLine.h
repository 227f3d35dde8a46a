// The kestrix-sim command line: turns the arguments into simulator options.
#pragma once

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace kxsim {

class CommandLine {
public:
    enum class Outcome { kRun, kHelp, kError };
    // Reads the arguments after the program name; on kError `error` says why.
    static Outcome Parse(const std::vector<std::string>& args, SimOptions& options, bool& verbose, std::string& error);
    static std::string Help();
};

}  // namespace kxsim
