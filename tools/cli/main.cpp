// kestrix-cli: the engine's demo and a shell for host developers.

#include <kestrix/Kestrix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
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
#include "tools/cli/SimControl.h"
#include "tools/cli/SimServer.h"

namespace {

constexpr int kUsageError = 2;
// How long the shell's sim and market commands try to reach a simulator that
// restarted on the same control port.
constexpr int kControlReconnectMs = 5000;

int PrintVersion() {
    // The first version is fixed when this program is compiled, the second is asked of the library
    // it runs with, so a mismatch between the two shows.
    std::printf("kestrix-cli %s\nlibkestrix %s\n", KESTRIX_VERSION_STRING, KxVersion());
    return 0;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "kestrix-cli: %s\nTry 'kestrix-cli --help' for the commands and options.\n", error.c_str());
    return kUsageError;
}

// The servers' ports from a simulator's "ports" answer
// ("ok ssm P its P curr P control P"); those already given are kept.
bool TakeSimPorts(SimControl& control, LoginSettings& settings, std::string& error) {
    std::string answer;
    if (!control.Ask("ports", answer, error)) return false;
    std::istringstream words(answer);
    std::string word, name;
    int port = 0;
    words >> word;
    if (word != "ok") {
        error = "the simulator's ports: " + answer;
        return false;
    }
    // Reads name and number pairs until the text ends or a number is missing. For "ok ssm 7001 its
    // 7002 control 7003" it fills ssm and its and passes over control, which has no target.
    while (words >> name >> port) {
        Endpoint* target = name == "ssm"    ? &settings.ssm
                           : name == "its"  ? &settings.its
                           : name == "curr" ? &settings.curr
                                            : nullptr;
        if (target != nullptr && target->port == 0 && port > 0) *target = Endpoint{"127.0.0.1", port};
    }
    // curr may stay at port 0, since the currency server is optional.
    if (settings.ssm.port == 0 || settings.its.port == 0) {
        error = "the simulator did not name its ports: " + answer;
        return false;
    }
    return true;
}

// Gathers the login settings from the simulator or the options, logs in, then hands the session to
// Shell and returns its exit status. Refused arguments, an unusable trust file or an unread
// password give 2; a simulator or login that fails gives 1.
int ShellCommand(int argc, char** argv) {
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error)) return UsageError(error);
    // fputs gives a negative number on failure, so this is 1 when the text could not be written
    // and 0 otherwise.
    if (options.help) return std::fputs(kCliUsage, stdout) < 0;
    if (options.version) return PrintVersion();
    // Before anything reads the input: the password and the commands share it.
    LineInput input(stdin);
    // Declared before the session and the shell, so these two are destroyed after them: the
    // shell's market and sim commands hold references to them.
    SimServer sim;
    SimControl control;
    if (options.simControl != 0 && !control.Connect(options.simControl, error)) {
        std::fprintf(stderr, "kestrix-cli: --sim-control: %s\n", error.c_str());
        return 1;
    }
    LoginSettings settings;
    settings.cipher = options.cipher;
    if (options.sim) {
        if (!sim.Start(options.cipher, error)) {
            std::fprintf(stderr, "kestrix-cli: the simulator did not start: %s\n", error.c_str());
            return 1;
        }
        // The ports are the simulator's own choice, so they can be read only after Start.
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
        // Comes before the trust step, because the ports found here belong to the endpoints the
        // trust is set up for.
        if (control.Connected() && !TakeSimPorts(control, settings, error)) {
            std::fprintf(stderr, "kestrix-cli: --sim-control: %s\n", error.c_str());
            return 1;
        }
        if (options.cipher &&
            !ServerTrust::FromFile(options.trustPem, {settings.ssm, settings.its, settings.curr}, error)) {
            std::fprintf(stderr, "kestrix-cli: --trust: %s\n", error.c_str());
            return kUsageError;
        }
        // Last of the checks before login, so nobody types a password only to learn that the trust
        // file is bad.
        if (!ReadPassword(options.passwordEnv, stdin, stderr, settings.password, error)) {
            std::fprintf(stderr, "kestrix-cli: %s\n", error.c_str());
            return kUsageError;
        }
    }
    settings.account = options.account;  // "" = the account the session reply names
    BusySpinner spinner(stderr);
    EngineSession session;
    WarnIfLoggingFails(stderr);
    // Copied because settings is moved into Login and the greeting still needs the name.
    std::string user = settings.user;
    // Installed before Login, so that a notice raised during it is printed as well.
    session.SetNotices([](const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    });
    Outcome login = session.Login(std::move(settings));
    if (!login.ok) {
        std::fprintf(stderr, "error: %s\n", login.what.c_str());
        return 1;
    }
    std::printf("logged in as %s, account %s (help lists the commands)\n", user.c_str(), session.Account().c_str());
    std::fflush(stdout);
    Shell::MarketMover market;
    Shell::SimCommander simCommand;
    if (options.sim)
        market = [&sim](const std::string& contract, const std::string& price, std::string& why) {
            return sim.SetPrice(contract, price, why);
        };
    if (control.Connected()) {
        // Turned on only here, so the "ports" request before login fails at once on a lost
        // connection, while shell commands wait out a restart of the simulator.
        control.SetReconnect(kControlReconnectMs);
        simCommand = [&control](const std::string& command, std::string& answer, std::string& why) {
            return control.Ask(command, answer, why);
        };
        market = [&control](const std::string& contract, const std::string& price, std::string& why) {
            std::string answer;
            if (!control.Ask("price " + contract + " " + price, answer, why)) return false;
            // "error no such contract" becomes "no such contract". A bare "error" has no space:
            // find gives npos, adding 1 wraps to 0, and the whole answer is kept.
            if (SimControl::Refused(answer)) why = answer.substr(answer.find(' ') + 1);
            return !SimControl::Refused(answer);
        };
    }
    Shell shell(session, input, stdout, stderr, market, simCommand);
    return shell.Run();
}

// Sends the command in the arguments, or one per input line, to the
// simulator's control port and prints each answer. 1 when an answer was an
// error or the simulator could not be reached.
int SimCommand(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) return UsageError(error);
    if (options.help) return std::fputs(kCliUsage, stdout) < 0;
    if (options.version) return PrintVersion();
    SimControl control;
    if (!control.Connect(options.control, error)) {
        std::fprintf(stderr, "kestrix-cli: %s\n", error.c_str());
        return 1;
    }
    bool refused = false;
    // Two results are kept apart: the return value says whether an answer came, and refused
    // remembers whether one was an error. Input goes on after a refusal but stops once the
    // simulator cannot be reached.
    auto ask = [&](const std::string& command) {
        std::string answer;
        if (!control.Ask(command, answer, error)) {
            std::fprintf(stderr, "kestrix-cli: %s: %s\n", command.c_str(), error.c_str());
            return false;
        }
        std::fprintf(SimControl::Refused(answer) ? stderr : stdout, "%s\n", answer.c_str());
        std::fflush(stdout);
        refused = refused || SimControl::Refused(answer);
        return true;
    };
    if (!options.command.empty()) {
        std::string command;
        // Words are joined by single spaces, so price, FUTA and 101 are sent as "price FUTA 101".
        for (const std::string& word : options.command) command += (command.empty() ? "" : " ") + word;
        return ask(command) && !refused ? 0 : 1;
    }
    // getline allocates the buffer and grows it as needed, reusing it from line to line, so one
    // free after the loop is enough.
    char* line = nullptr;
    size_t capacity = 0;
    bool reached = true;
    for (ssize_t length; reached && (length = getline(&line, &capacity, stdin)) >= 0;) {
        std::string command(line, static_cast<size_t>(length));
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        // The simulator skips these without an answer: do not wait for one.
        size_t first = command.find_first_not_of(" \t");
        // Asking anyway would run into the answer timeout, which closes the connection and ends
        // the loop.
        if (first == std::string::npos || command[first] == '#') continue;
        reached = ask(command);
    }
    std::free(line);
    return reached && !refused ? 0 : 1;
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
    // argv[1] is an argument only when argc is above 1; the empty string means no command and gets
    // its own message in the last line.
    const std::string command = argc > 1 ? argv[1] : "";
    // Each command reads its own options; argv[1] is its name.
    if (command == "demo") return DemoCommand(argc - 1, argv + 1);
    // For "kestrix-cli shell --sim" the shell gets argc 2 with argv[0] "shell", the layout the
    // option parsers expect.
    if (command == "shell") return ShellCommand(argc - 1, argv + 1);
    if (command == "sim") return SimCommand(argc - 1, argv + 1);
    if (command == "--help" || command == "-h" || command == "help") return std::fputs(kCliUsage, stdout) < 0;
    if (command == "--version") return PrintVersion();
    return UsageError(command.empty() ? "no command given" : "unknown command '" + command + "'");
}
