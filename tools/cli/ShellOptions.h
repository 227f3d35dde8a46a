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
    std::string account;      // "" = the account the session reply names
    std::string passwordEnv;  // name of the variable holding the password; "" = ask
    bool help = false;        // --help: print the usage, nothing else
    bool version = false;     // --version
};

// What `kestrix-cli demo` was asked to do.
struct DemoOptions {
    bool cipher = false;
    bool help = false;
    bool version = false;
};

// Both read argv[1..] (argv[0] is the command's name, "shell" or "demo");
// false with error set when the arguments cannot be used. A password is
// never taken from the arguments.
bool ParseShellOptions(int argc, char** argv, ShellOptions& options, std::string& error);
bool ParseDemoOptions(int argc, char** argv, DemoOptions& options, std::string& error);

extern const char* const kCliUsage;
