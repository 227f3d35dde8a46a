// The kestrix-sim command line: turns the arguments into simulator options. Options are read the
// usual way (getopt_long): "--opt=value" or "--opt value"; the help text is written for people
// and for help2man alike.
#pragma once

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace kxsim {

class CommandLine {
public:
    enum class Outcome { kRun, kHelp, kVersion, kError };
    // Reads the arguments after the program name; on kError `error` says why.
    static Outcome Parse(const std::vector<std::string>& args, SimOptions& options, bool& verbose, std::string& error);
    static std::string Help();
    // "kestrix-sim <version>".
    static std::string Version();
};

}  // namespace kxsim
