#include "sim/CommandLine.h"

#include <fstream>

#include "sim/SimClock.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

bool ReadNumber(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    return SimText::ParseInt(text, out) && out >= low && out <= high;
}

bool LoadAccounts(const std::string& path, AccountBook& book, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read accounts file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!book.AddAccount(line, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string CommandLine::Help() {
    return "Usage: kestrix-sim [options]\n"
           "A broker simulator: SSM, ITS and curr servers on 127.0.0.1 speaking the trading protocol.\n"
           "\n"
           "  --ssm-port N      SSM (session) port, default 7001; 0 picks a free port\n"
           "  --its-port N      ITS (trading) port, default 7002\n"
           "  --curr-port N     curr (quotes) port, default 7003\n"
           "  --mode M          plain (default) or cipher\n"
           "  --cert FILE       cipher mode: the server certificate, PEM, followed by any intermediates\n"
           "  --key FILE        cipher mode: the certificate's private key, PEM\n"
           "  --account ENTRY   add user:password:account[:CCY[,CCY...]] (repeatable; replaces the demo users)\n"
           "  --accounts FILE   add one ENTRY per line ('#' starts a comment)\n"
           "  --seed N          seed of the market and session identifiers, default 1\n"
           "  --tick-ms N       move prices one random tick every N ms, default 1000; 0 = never\n"
           "  --clock STAMP     start a hand-set clock at YYYYMMDDHHMMSS (default: local time)\n"
           "  --verbose         trace every line in and out on standard error\n"
           "  --help            show this text\n"
           "\n"
           "Demo users (without --account): demo/demo (DEMO001, USD and HKD) and trader/trader (DEMO002).\n"
           "Contracts: FUTA (USD, tick 0.25), FUTB (USD, tick 0.5), FUTH (HKD, tick 1).\n";
}

CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args, SimOptions& options, bool& verbose,
                                        std::string& error) {
    options.ssmPort = 7001;
    options.itsPort = 7002;
    options.currPort = 7003;
    options.tickMs = 1000;
    options.clockStart = 0;
    verbose = false;
    AccountBook custom;
    bool haveCustom = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") return Outcome::kHelp;
        if (arg == "--verbose") {
            verbose = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "unknown option or missing value: " + arg;
            return Outcome::kError;
        }
        const std::string& value = args[++i];
        int64_t number = 0;
        bool ok = true;
        if (arg == "--ssm-port" || arg == "--its-port" || arg == "--curr-port") {
            ok = ReadNumber(value, 0, 65535, number);
            (arg == "--ssm-port"   ? options.ssmPort
             : arg == "--its-port" ? options.itsPort
                                   : options.currPort) = static_cast<int>(number);
        } else if (arg == "--mode") {
            ok = value == "plain" || value == "cipher";
            options.cipher = value == "cipher";
        } else if (arg == "--cert") {
            options.certificateFile = value;
        } else if (arg == "--key") {
            options.keyFile = value;
        } else if (arg == "--account") {
            ok = custom.AddAccount(value, error);
            haveCustom = true;
            if (!ok) return Outcome::kError;
        } else if (arg == "--accounts") {
            haveCustom = true;
            if (!LoadAccounts(value, custom, error)) return Outcome::kError;
        } else if (arg == "--seed") {
            ok = ReadNumber(value, 0, INT64_MAX, number);
            options.seed = static_cast<uint64_t>(number);
        } else if (arg == "--tick-ms") {
            ok = ReadNumber(value, 0, 3600000, number);
            options.tickMs = static_cast<int>(number);
        } else if (arg == "--clock") {
            ok = ReadNumber(value, 0, INT64_MAX, number) && SimClock().SetManual(number);
            options.clockStart = number;
        } else {
            error = "unknown option: " + arg;
            return Outcome::kError;
        }
        if (!ok) {
            error = "bad value for " + arg + ": " + value;
            return Outcome::kError;
        }
    }
    const bool haveCert = !options.certificateFile.empty();
    const bool haveKey = !options.keyFile.empty();
    if (options.cipher && !(haveCert && haveKey)) {
        error = "--mode cipher needs --cert and --key";
        return Outcome::kError;
    }
    if (!options.cipher && (haveCert || haveKey)) {
        error = "--cert and --key need --mode cipher";  // never let a host believe it is encrypted
        return Outcome::kError;
    }
    if (haveCustom) {
        options.accounts = custom;
        options.bod.clear();
    }
    return Outcome::kRun;
}

}  // namespace kxsim
