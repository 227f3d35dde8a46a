/*
 * Turns the argument list into a filled SimOptions or one error sentence, and holds the help and
 * version texts. Parse sets defaults, lets getopt_long walk a private copy of the arguments,
 * checks each value as it arrives, and judges combinations of options once the scan is over.
 * Position limits are checked against the market already in the options, so the caller must supply
 * that market first. Accounts gather in a separate book that replaces the caller's at the very
 * end. The scan runs on getopt's global variables, so two threads must not parse at the same time.
 */
#include "sim/CommandLine.h"

#include <getopt.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "kestrix/Version.h"
#include "sim/SimClock.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

// Both bounds are inclusive. A number outside them is still left in `out`, so the result has to be
// looked at before the value is relied on.
bool ReadNumber(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    return SimText::ParseInt(text, out) && out >= low && out <= high;
}

// Adds entries as it reads and stops at the first bad one, so the entries before it stay in
// `book`. Parse then gives up as a whole and its private book goes with it.
bool LoadAccounts(const std::string& path, AccountBook& book, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read accounts file " + path;
        return false;
    }
    std::string line;
    // Counts blank and comment lines too, so that the message agrees with an editor: a bad third
    // line is reported as "path:3: reason" even when the first two are comments.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline takes off the "\n" alone. With CR LF line ends the "\r" would otherwise join the
        // last field of the entry and make a blank line look filled.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The '#' counts in the first column only; with a blank before it the line goes to
        // AddAccount as an entry.
        if (line.empty() || line[0] == '#') continue;
        if (!book.AddAccount(line, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

// A speed factor: a plain non-negative decimal ("2", "0.5", "0").
bool ReadSpeed(const std::string& text, double& out) {
    // The character test comes before strtod because strtod also takes signs, exponents,
    // hexadecimal, leading blanks, "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The conversion must use up the whole text: "1.2.3" stops after "1.2" and is refused, and "."
    // converts nothing, so `end` stays at the start. A very long run of digits overflows to
    // infinity, which isfinite refuses.
    return end == text.c_str() + text.size() && std::isfinite(out) && out >= 0 && out <= 1e6;
}

// "CONTRACT:LOTS" for a contract the market trades; 0 lots takes the limit away.
bool ReadPositionLimit(const std::string& value, SimOptions& options) {
    // The last colon divides the value, so a contract name may contain colons itself. "FUTA:5"
    // gives contract "FUTA" and 5 lots.
    const size_t colon = value.rfind(':');
    int64_t lots = 0;
    // The test for a missing colon must come first: npos + 1 wraps to 0, and a bare "5" would then
    // be read as the lots.
    if (colon == std::string::npos || !ReadNumber(value.substr(colon + 1), 0, 1000000, lots)) return false;
    const std::string contract = value.substr(0, colon);
    if (options.market.Find(contract) == nullptr) return false;
    // No limit is stored as no entry, not as an entry of 0. When the option is repeated the last
    // one wins, so "FUTA:5" followed by "FUTA:0" leaves FUTA without a limit.
    if (lots == 0) {
        options.limits.positionLimits.erase(contract);
    } else {
        options.limits.positionLimits[contract] = lots;
    }
    return true;
}

}  // namespace

// The port, tick and speed defaults named here are set by hand in Parse, and the options are
// listed again in kOptions, so a change to one of them has to be made in both places.
std::string CommandLine::Help() {
    return "Usage: kestrix-sim [OPTION]...\n"
           "Run a broker simulator: SSM (sessions), ITS (orders and queries) and curr (quotes) servers\n"
           "on 127.0.0.1 that speak the trading protocol, for tests, demos and host development.\n"
           "\n"
           "Options:\n"
           "      --ssm-port=N        SSM port, default 7001; 0 picks a free port\n"
           "      --its-port=N        ITS port, default 7002\n"
           "      --curr-port=N       curr port, default 7003\n"
           "      --control=PORT      take control commands on 127.0.0.1:PORT (0 picks a free port)\n"
           "      --mode=MODE         plain (default) or cipher (TLS on every connection)\n"
           "      --cert=FILE         cipher mode: the server certificate, PEM, then any intermediates\n"
           "      --key=FILE          cipher mode: the certificate's private key, PEM\n"
           "      --account=ENTRY     add user:password:account[:CCY[,CCY...]] (repeatable; replaces\n"
           "                          the demo users)\n"
           "      --accounts=FILE     add one ENTRY per line ('#' starts a comment)\n"
           "      --seed=N            seed of the market and the session identifiers, default 1\n"
           "      --tick-ms=N         move prices one random tick every N ms, default 1000; 0 = never\n"
           "      --clock=STAMP       start a hand-set clock at YYYYMMDDHHMMSS (default: local time)\n"
           "      --state=FILE        keep prices, clock, orders, order numbers, positions and fills\n"
           "                          in FILE: read at start, rewritten whole within 0.1 s of a change\n"
           "      --replay=FILE       play a recorded session to the host that logs in, in place of\n"
           "                          the broker: FILE is what 'kestrix-logcat --json LOG' prints;\n"
           "                          each recorded reply goes out once the host has sent its request\n"
           "      --speed=X           replay at X times the recorded pace, default 1; 0 = no pauses\n"
           "      --credit-check      refuse an order whose cost would take the trading limit below\n"
           "                          zero (code 147)\n"
           "      --max-order=LOTS    refuse an order of more than LOTS lots (code 148)\n"
           "      --position-limit=CONTRACT:LOTS\n"
           "                          refuse an order that could take the net position in CONTRACT\n"
           "                          past LOTS either way (code 149; repeatable)\n"
           "      --verbose           trace every line in and out on standard error\n"
           "  -h, --help              display this help and exit\n"
           "  -V, --version           output version information and exit\n"
           "\n"
           "The chosen ports are printed on standard output at start-up. The control port takes one\n"
           "command per line and answers each with one line, 'ok ...' or 'error REASON'; the command\n"
           "'help' lists the commands (price, move, fill, cancel, kick, close, reset, pause, resume,\n"
           "fail, send, restart, ...).\n"
           "\n"
           "A replay answers the host's login with the recorded session reply (naming the host's\n"
           "user), then sends the recorded received lines at their recorded gaps: a reply once the\n"
           "host has sent a request of the same kind, a push on its own. It plays the file's first\n"
           "session only; a request the host sends differently from the recording stops the replay\n"
           "at that reply (--verbose tells which).\n"
           "\n"
           "Demo users (without --account): demo/demo (DEMO001, USD and HKD) and trader/trader\n"
           "(DEMO002). Contracts: FUTA (USD, tick 0.25), FUTB (USD, tick 0.5), FUTH (HKD, tick 1).\n"
           "\n"
           "Exit status: 0 when stopped by SIGINT or SIGTERM, 1 when a port cannot be bound, the\n"
           "cipher set-up fails, the state file or the replay file cannot be read, 2 for a bad\n"
           "option or value.\n";
}

std::string CommandLine::Version() {
    std::string line = "kestrix-sim ";
    line += KESTRIX_VERSION_STRING;
    line += '\n';
    return line;
}

namespace {

// The values start above any character code, so a long option cannot be mistaken for the 'h', 'V',
// ':' or '?' that getopt_long returns. Parse also tests `optopt >= kSsmPort`, so kSsmPort has to
// stay the smallest value.
enum OptionId : int {
    kSsmPort = 1000,
    kItsPort,
    kCurrPort,
    kControl,
    kMode,
    kCert,
    kKey,
    kAccount,
    kAccountsFile,
    kSeed,
    kTickMs,
    kClock,
    kState,
    kReplay,
    kSpeed,
    kCreditCheck,
    kMaxOrder,
    kPositionLimit,
    kVerbose,
};

// The null flag pointer makes getopt_long return the last column as its result. The all-null row
// ends the table for getopt, and NameOf skips it by its null name.
const option kOptions[] = {
    {"ssm-port", required_argument, nullptr, kSsmPort},
    {"its-port", required_argument, nullptr, kItsPort},
    {"curr-port", required_argument, nullptr, kCurrPort},
    {"control", required_argument, nullptr, kControl},
    {"mode", required_argument, nullptr, kMode},
    {"cert", required_argument, nullptr, kCert},
    {"key", required_argument, nullptr, kKey},
    {"account", required_argument, nullptr, kAccount},
    {"accounts", required_argument, nullptr, kAccountsFile},
    {"seed", required_argument, nullptr, kSeed},
    {"tick-ms", required_argument, nullptr, kTickMs},
    {"clock", required_argument, nullptr, kClock},
    {"state", required_argument, nullptr, kState},
    {"replay", required_argument, nullptr, kReplay},
    {"speed", required_argument, nullptr, kSpeed},
    {"credit-check", no_argument, nullptr, kCreditCheck},
    {"max-order", required_argument, nullptr, kMaxOrder},
    {"position-limit", required_argument, nullptr, kPositionLimit},
    {"verbose", no_argument, nullptr, kVerbose},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The options that name a port, and the field each one sets.
const std::pair<int, int SimOptions::*> kPortOptions[] = {
    {kSsmPort, &SimOptions::ssmPort},
    {kItsPort, &SimOptions::itsPort},
    {kCurrPort, &SimOptions::currPort},
    {kControl, &SimOptions::controlPort},
};

// The option as the user wrote it, for messages.
std::string Written(char** argv, int index) { return argv[index] ? argv[index] : ""; }

// Gives the full long name whatever the user typed, so an abbreviation such as "--tick" is
// reported as "--tick-ms".
std::string NameOf(int id) {
    for (const option& entry : kOptions) {
        if (entry.name != nullptr && entry.val == id) return std::string("--") + entry.name;
    }
    return "?";
}

}  // namespace

// Help and version return as soon as they are met: "--help --bogus" shows the help, "--bogus
// --help" is an error. On any outcome but kRun the options may be half filled and must not be
// used. The mode, certificate, key, seed and state file get no default here and keep what the
// caller put in. A repeated option overwrites the earlier one, except that accounts add up.
CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args, SimOptions& options, bool& verbose,
                                        std::string& error) {
    options.ssmPort = 7001;
    options.itsPort = 7002;
    options.currPort = 7003;
    // 0 already asks for a free port, so the absence of a control port needs a value that the
    // range check on --control can never let through.
    options.controlPort = -1;
    options.tickMs = 1000;
    options.clockStart = 0;
    options.replayFile.clear();
    options.replaySpeed = 1.0;
    options.limits = BrokerLimits();
    verbose = false;
    AccountBook custom;
    bool haveCustom = false;
    bool haveSpeed = false;

    // getopt_long wants writable strings with the program name in slot 0. `storage` owns them, and
    // the pointers are taken after the last insertion, because growth could move the strings and
    // leave the pointers dangling.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("kestrix-sim");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Taken from `storage`, not `argv`, since the closing null pointer does not count as an
    // argument.
    const int argc = static_cast<int>(storage.size());

    optind = 0;  // a full restart of getopt's scan, so Parse may run more than once
    opterr = 0;  // the messages below name the option as written
    while (true) {
        // The leading '+' ends the scan at the first word that is not an option, which the optind
        // test after the loop then reports. The ':' makes a missing value come back as ':' and not
        // as '?'.
        int id = getopt_long(argc, argv.data(), "+:hV", kOptions, nullptr);
        if (id == -1) break;
        if (id == 'h') return Outcome::kHelp;
        if (id == 'V') return Outcome::kVersion;
        if (id == ':') {
            error = "missing value for " + NameOf(optopt);
            return Outcome::kError;
        }
        if (id == '?') {
            // '?' stands for an unknown option and also for a flag that was given a value. In the
            // second case optopt holds the option's id, so "--verbose=1" is answered with
            // "--verbose takes no value".
            bool known = optopt == 'h' || optopt == 'V' || optopt >= kSsmPort;
            error = known ? NameOf(optopt) + " takes no value" : "unknown option: " + Written(argv.data(), optind - 1);
            return Outcome::kError;
        }
        // The two flags leave the iteration here, so the code below deals with options that carry
        // a value.
        if (id == kVerbose) {
            verbose = true;
            continue;
        }
        if (id == kCreditCheck) {
            options.limits.creditCheck = true;
            continue;
        }
        const std::string value = optarg ? optarg : "";
        int64_t number = 0;
        // A case clears `ok` and leaves the message to the common check after the switch. A field
        // may already hold the refused number by then, which does no harm because kError makes the
        // options void.
        bool ok = true;
        switch (id) {
            case kSsmPort:
            case kItsPort:
            case kCurrPort:
            case kControl:
                ok = ReadNumber(value, 0, 65535, number);
                for (const auto& [portId, port] : kPortOptions) {
                    if (portId == id) options.*port = static_cast<int>(number);
                }
                break;
            case kMode:
                ok = value == "plain" || value == "cipher";
                options.cipher = value == "cipher";
                break;
            case kCert:
                options.certificateFile = value;
                break;
            case kKey:
                options.keyFile = value;
                break;
            case kAccount:
                haveCustom = true;
                // AddAccount and LoadAccounts give their own reason, so these two cases return at
                // once and keep it from being replaced by the general "bad value" text.
                if (!custom.AddAccount(value, error)) return Outcome::kError;
                break;
            case kAccountsFile:
                haveCustom = true;
                if (!LoadAccounts(value, custom, error)) return Outcome::kError;
                break;
            case kSeed:
                // The number is read as signed, so the seed ends at INT64_MAX, and an accepted one
                // is never negative when it is cast to unsigned.
                ok = ReadNumber(value, 0, INT64_MAX, number);
                options.seed = static_cast<uint64_t>(number);
                break;
            case kTickMs:
                ok = ReadNumber(value, 0, 3600000, number);
                options.tickMs = static_cast<int>(number);
                break;
            case kState:
                ok = !value.empty();
                options.stateFile = value;
                break;
            case kReplay:
                ok = !value.empty();
                options.replayFile = value;
                break;
            case kSpeed:
                // Recorded apart from the value, because "--speed=1" leaves the same 1.0 as the
                // default and still needs --replay.
                haveSpeed = true;
                ok = ReadSpeed(value, options.replaySpeed);
                break;
            case kMaxOrder:
                ok = ReadNumber(value, 0, 1000000, number);
                options.limits.maxOrderLots = number;
                break;
            case kPositionLimit:
                ok = ReadPositionLimit(value, options);
                break;
            case kClock:
                // The temporary clock serves just to judge the stamp. What lasts is the number
                // stored in clockStart.
                ok = ReadNumber(value, 0, INT64_MAX, number) && SimClock().SetManual(number);
                options.clockStart = number;
                break;
        }
        if (!ok) {
            error = "bad value for " + NameOf(id) + ": " + value;
            return Outcome::kError;
        }
    }
    if (optind < argc) {
        error = "unexpected argument: " + storage[static_cast<size_t>(optind)];
        return Outcome::kError;
    }
    // These checks wait for the end of the scan because options may come in any order: "--cert=a
    // --key=b --mode=cipher" is valid. They look at the stored names, so an empty "--cert=" counts
    // as not given.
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
    if (haveSpeed && options.replayFile.empty()) {
        error = "--speed needs --replay";
        return Outcome::kError;
    }
    if (!options.replayFile.empty() && !options.stateFile.empty()) {
        error = "--replay and --state exclude each other";  // a replay changes no book to keep
        return Outcome::kError;
    }
    // Placed after the scan, this also overrides a --tick-ms given on the command line, wherever
    // it stood.
    if (!options.replayFile.empty()) options.tickMs = 0;  // the recording brings its own quotes
    // The flag decides, not the content of the book: an accounts file with nothing but comments
    // still replaces the caller's accounts.
    if (haveCustom) {
        options.accounts = custom;
        options.bod.clear();
    }
    return Outcome::kRun;
}

}  // namespace kxsim
