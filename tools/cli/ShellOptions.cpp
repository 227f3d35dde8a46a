#include "tools/cli/ShellOptions.h"

const char* const kCliUsage =
    "usage: kestrix-cli demo [--cipher]\n"
    "       kestrix-cli shell --ssm HOST:PORT --its HOST:PORT [--curr HOST:PORT]\n"
    "                         [--cipher --trust PEM] --user USER [--account ACCOUNT]\n"
    "                         [--password-env NAME]\n"
    "       kestrix-cli shell --sim [--cipher]\n"
    "The password is asked for without echo, or read from the environment\n"
    "variable named by --password-env; it is never given as an argument.\n";

bool ParseShellOptions(int argc, char** argv, ShellOptions& options, std::string& error) {
    struct Address {
        const char* flag;
        Endpoint* target;
    } addresses[] = {{"--ssm", &options.ssm}, {"--its", &options.its}, {"--curr", &options.curr}};
    struct Text {
        const char* flag;
        std::string* target;
    } texts[] = {{"--user", &options.user},
                 {"--account", &options.account},
                 {"--password-env", &options.passwordEnv},
                 {"--trust", &options.trustPem}};

    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--sim") {
            options.sim = true;
            continue;
        }
        if (arg == "--cipher") {
            options.cipher = true;
            continue;
        }
        if (arg == "--password") {
            error = "a password is never given as an argument: use --password-env NAME or type it when asked";
            return false;
        }
        bool known = false;
        for (const Address& address : addresses) {
            if (arg != address.flag) continue;
            known = true;
            if (i + 1 >= argc || !ParseEndpoint(argv[++i], *address.target)) {
                error = arg + " needs HOST:PORT";
                return false;
            }
        }
        for (const Text& text : texts) {
            if (arg != text.flag) continue;
            known = true;
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            *text.target = argv[++i];
        }
        if (!known) {
            error = "unknown argument '" + arg + "'";
            return false;
        }
    }
    if (!options.trustPem.empty() && (!options.cipher || options.sim)) {
        error =
            options.sim ? "--sim makes its own throwaway certificate: --trust is not used" : "--trust is for --cipher";
        return false;
    }
    if (options.sim) return true;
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
