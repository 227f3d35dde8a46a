#pragma once

#include <string>

#include "tools/cli/Endpoint.h"

// What `kestrix-cli shell` was asked to do.
struct ShellOptions {
    bool sim = false;
    Endpoint ssm;
    Endpoint its;
    Endpoint curr;  // port 0: none
    bool cipher = false;
    std::string trustPem;
    std::string user;
    std::string account;      // "" = the user
    std::string passwordEnv;  // name of the variable holding the password; "" = ask
};

// false with error set when the arguments cannot be used. A password is
// never taken from the arguments.
bool ParseShellOptions(int argc, char** argv, ShellOptions& options, std::string& error);

extern const char* const kCliUsage;
