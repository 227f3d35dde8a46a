/*
 * Turns the arguments of the shell and demo commands into option structs and holds the usage text.
 * Each parser builds a table whose entries carry a callback, most of them writing straight into
 * the caller's struct, and hands it to ParseLongOptions to walk the arguments. The demo parser
 * stops there; the shell parser goes on to check the options against each other, which it can do
 * only after they have been read. The first rule broken sets error and gives false.
 */
#include "tools/cli/ShellOptions.h"

#include <vector>

#include "tools/options/LongOptions.h"

// The header declares this extern, and that gives the const pointer external linkage so that main
// can print the text; a const at namespace scope is otherwise local to its file.
const char* const kCliUsage =
    "Usage: kestrix-cli demo [--cipher]\n"
    "  or:  kestrix-cli shell --ssm HOST:PORT --its HOST:PORT [--curr HOST:PORT] [--cipher --trust PEM] "
    "--user USER [--account ACCOUNT] [--password-env NAME]\n"
    "  or:  kestrix-cli shell --sim [--cipher]\n"
    "  or:  kestrix-cli --help | --version\n"
    "Runs the Kestrix trading engine as a host program does: \"demo\" trades a whole\n"
    "session against the broker simulator built into this program, step by step;\n"
    "\"shell\" logs in to a broker's servers (or the built-in simulator) and takes one\n"
    "command per line (\"help\" lists them).\n"
    "\n"
    "Options:\n"
    "  --sim                 shell: use the built-in simulator and its demo user\n"
    "  --ssm HOST:PORT       the session server\n"
    "  --its HOST:PORT       the order server\n"
    "  --curr HOST:PORT      the currency server (optional)\n"
    "  --user USER           the user to log in as\n"
    "  --account ACCOUNT     the account orders and queries go to (default: the\n"
    "                        account the server names at login)\n"
    "  --password-env NAME   read the password from the environment variable NAME\n"
    "                        (default: ask for it without echo; from a pipe, the\n"
    "                        first input line)\n"
    "  --cipher              encrypted connections (TLS 1.3); with --trust\n"
    "  --trust PEM           the certificates the servers are checked against\n"
    "  -h, --help            this text\n"
    "  --version             the program's and the library's version\n"
    "\n"
    "The password is never given as an argument. Options take their value as\n"
    "--opt VALUE or --opt=VALUE. Exit status: 0 done, 1 a step or command failed,\n"
    "2 usage error.\n";

namespace {

using Value = LongOption::Value;

// The callback holds a reference to target, so the struct it lies in has to outlive the table. The
// assignment's own value, true, is what it returns as success.
LongOption Flag(const char* name, bool& target, char shortName = 0) {
    return {name, Value::kNone, shortName, [&target](const std::string&, std::string&) { return target = true; }};
}

LongOption Text(const char* name, std::string& target) {
    return {name, Value::kRequired, 0, [&target](const std::string& value, std::string&) {
                target = value;
                return true;
            }};
}

// name is captured as a pointer, which holds because the callers pass literals. With name "its", a
// value that ParseEndpoint turns down gives "--its needs HOST:PORT".
LongOption Address(const char* name, Endpoint& target) {
    return {name, Value::kRequired, 0, [name, &target](const std::string& value, std::string& error) {
                if (ParseEndpoint(value, target)) return true;
                error = std::string("--") + name + " needs HOST:PORT";
                return false;
            }};
}

// Refused whatever its value: a password on the command line is seen by
// every user of the machine.
LongOption Password() {
    return {"password", Value::kOptional, 0, [](const std::string&, std::string& error) {
                error = "a password is never given as an argument: use --password-env NAME or type it when asked";
                return false;
            }};
}

}  // namespace

bool ParseShellOptions(int argc, char** argv, ShellOptions& options, std::string& error) {
    const std::vector<LongOption> table = {
        Flag("sim", options.sim),
        Flag("cipher", options.cipher),
        Address("ssm", options.ssm),
        Address("its", options.its),
        Address("curr", options.curr),
        Text("user", options.user),
        Text("account", options.account),
        Text("password-env", options.passwordEnv),
        Text("trust", options.trustPem),
        Password(),
        Flag("help", options.help, 'h'),
        Flag("version", options.version),
    };
    if (!ParseLongOptions(argc, argv, table, nullptr, error)) return false;
    // Ahead of the checks below, so that help and version work without servers or a user.
    if (options.help || options.version) return true;
    // Has to come before the return for --sim, or --sim with --trust would pass unnoticed.
    if (!options.trustPem.empty() && (!options.cipher || options.sim)) {
        error =
            options.sim ? "--sim makes its own throwaway certificate: --trust is not used" : "--trust is for --cipher";
        return false;
    }
    if (options.sim) return true;
    // Port 0 is how an address that was not given shows. --curr is left out of the test since the
    // currency server is optional.
    if (options.ssm.port == 0 || options.its.port == 0 || options.user.empty()) {
        error = "--ssm, --its and --user are needed (or --sim)";
        return false;
    }
    if (options.cipher && options.trustPem.empty()) {
        error = "--cipher needs --trust PEM, the certificate the servers are checked against";
        return false;
    }
    return true;
}

bool ParseDemoOptions(int argc, char** argv, DemoOptions& options, std::string& error) {
    const std::vector<LongOption> table = {
        Flag("cipher", options.cipher),
        Flag("help", options.help, 'h'),
        Flag("version", options.version),
    };
    // These flags do not depend on one another, so the table's result is the whole answer.
    return ParseLongOptions(argc, argv, table, nullptr, error);
}
