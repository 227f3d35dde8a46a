// kestrix-cli: the engine's demo and a shell for host developers.

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli/BusySpinner.h"
#include "tools/cli/Demo.h"
#include "tools/cli/EngineSession.h"
#include "tools/cli/LineInput.h"
#include "tools/cli/PasswordSource.h"
#include "tools/cli/ServerTrust.h"
#include "tools/cli/Shell.h"
#include "tools/cli/ShellOptions.h"
#include "tools/cli/SimServer.h"

namespace {

int RunShell(int argc, char** argv) {
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestrix-cli: %s\n%s", error.c_str(), kCliUsage);
        return 2;
    }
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
        settings.account = sim.Account();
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
        settings.account = options.account;
        if (options.cipher &&
            !ServerTrust::FromFile(options.trustPem, {settings.ssm, settings.its, settings.curr}, error)) {
            std::fprintf(stderr, "kestrix-cli: --trust: %s\n", error.c_str());
            return 2;
        }
        if (!ReadPassword(options.passwordEnv, stdin, stderr, settings.password, error)) {
            std::fprintf(stderr, "kestrix-cli: %s\n", error.c_str());
            return 2;
        }
    }
    BusySpinner spinner(stderr);
    EngineSession session;
    std::string user = settings.user;
    session.SetNotices([](const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    });
    Outcome login = session.Login(std::move(settings));
    if (!login.ok) {
        std::fprintf(stdout, "error: %s\n", login.what.c_str());
        return 1;
    }
    std::printf("logged in as %s, account %s (help lists the commands)\n", user.c_str(), session.Account().c_str());
    std::fflush(stdout);
    LineInput input(stdin);
    Shell::MarketMover market;
    if (options.sim)
        market = [&sim](const std::string& contract, const std::string& price, std::string& why) {
            return sim.SetPrice(contract, price, why);
        };
    Shell shell(session, input, stdout, market);
    return shell.Run();
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "demo") {
        bool cipher = argc == 3 && std::strcmp(argv[2], "--cipher") == 0;
        if (argc > 3 || (argc == 3 && !cipher)) {
            std::fputs(kCliUsage, stderr);
            return 2;
        }
        return RunDemo(cipher, stdout);
    }
    if (command == "shell") return RunShell(argc - 2, argv + 2);
    if (command == "--help" || command == "help") {
        std::fputs(kCliUsage, stdout);
        return 0;
    }
    std::fputs(kCliUsage, stderr);
    return 2;
}
