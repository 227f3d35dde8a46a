// kestrix-cli: the engine's demo and a shell for host developers.

#include <kestrix/Kestrix.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli/BusySpinner.h"
#include "tools/cli/Demo.h"
#include "tools/cli/EngineSession.h"
#include "tools/cli/LineInput.h"
#include "tools/cli/LogWarning.h"
#include "tools/cli/PasswordSource.h"
#include "tools/cli/ServerTrust.h"
#include "tools/cli/Shell.h"
#include "tools/cli/ShellOptions.h"
#include "tools/cli/SimServer.h"

namespace {

constexpr int kUsageError = 2;

int PrintVersion() {
    std::printf("kestrix-cli %s\nlibkestrix %s\n", KESTRIX_VERSION_STRING, KxVersion());
    return 0;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "kestrix-cli: %s\nTry 'kestrix-cli --help' for the commands and options.\n", error.c_str());
    return kUsageError;
}

int ShellCommand(int argc, char** argv) {
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error)) return UsageError(error);
    if (options.help) return std::fputs(kCliUsage, stdout) < 0;
    if (options.version) return PrintVersion();
    // Before anything reads the input: the password and the commands share it.
    LineInput input(stdin);
    SimServer sim;
    LoginSettings settings;
    settings.cipher = options.cipher;
    if (options.sim) {
        if (!sim.Start(options.cipher, error)) {
            std::fprintf(stderr, "kestrix-cli: the simulator did not start: %s\n", error.c_str());
            return 1;
        }
        settings.ssm = sim.Ssm();
        settings.its = sim.Its();
        settings.curr = sim.Curr();
        settings.user = sim.User();
        settings.password = sim.Password();
        if (options.cipher &&
            !ServerTrust::FromPem(sim.AuthorityPem(), {settings.ssm, settings.its, settings.curr}, error)) {
            std::fprintf(stderr, "kestrix-cli: %s\n", error.c_str());
            return 1;
        }
    } else {
        settings.ssm = options.ssm;
        settings.its = options.its;
        settings.curr = options.curr;
        settings.user = options.user;
        if (options.cipher &&
            !ServerTrust::FromFile(options.trustPem, {settings.ssm, settings.its, settings.curr}, error)) {
            std::fprintf(stderr, "kestrix-cli: --trust: %s\n", error.c_str());
            return kUsageError;
        }
        if (!ReadPassword(options.passwordEnv, stdin, stderr, settings.password, error)) {
            std::fprintf(stderr, "kestrix-cli: %s\n", error.c_str());
            return kUsageError;
        }
    }
    settings.account = options.account;  // "" = the account the session reply names
    BusySpinner spinner(stderr);
    EngineSession session;
    WarnIfLoggingFails(stderr);
    std::string user = settings.user;
    Outcome login = session.Login(std::move(settings));
    if (!login.ok) {
        std::fprintf(stderr, "error: %s\n", login.what.c_str());
        return 1;
    }
    std::printf("logged in as %s, account %s (help lists the commands)\n", user.c_str(), session.Account().c_str());
    std::fflush(stdout);
    Shell::MarketMover market;
    if (options.sim)
        market = [&sim](const std::string& contract, const std::string& price, std::string& why) {
            return sim.SetPrice(contract, price, why);
        };
    Shell shell(session, input, stdout, stderr, market);
    return shell.Run();
}

int DemoCommand(int argc, char** argv) {
    DemoOptions options;
    std::string error;
    if (!ParseDemoOptions(argc, argv, options, error)) return UsageError(error);
    if (options.help) return std::fputs(kCliUsage, stdout) < 0;
    if (options.version) return PrintVersion();
    return RunDemo(options.cipher, stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Each command reads its own options; argv[1] is its name.
    if (command == "demo") return DemoCommand(argc - 1, argv + 1);
    if (command == "shell") return ShellCommand(argc - 1, argv + 1);
    if (command == "--help" || command == "-h" || command == "help") return std::fputs(kCliUsage, stdout) < 0;
    if (command == "--version") return PrintVersion();
    return UsageError(command.empty() ? "no command given" : "unknown command '" + command + "'");
}
