/*
 * Turns the command line into a ReplayOptions by building one table of options whose actions write
 * straight into it, and handing that table to ParseLongOptions. The actions for --at, --orders and
 * --session check their own value and word their own error. Checks that need the whole command
 * line, such as a usable key and at least one file, come after parsing. On failure the options may
 * be partly filled, so they count only when the result is true.
 */
#include "tools/replay/ReplayOptions.h"

#include "tools/logrecords/KeyOptions.h"
#include "tools/replay/RecordTimes.h"

// The default key is written out here as well as in ReplayOptions, so a change of one has to be
// made in the other by hand.
const char* const kReplayUsage =
    "Usage: kestrix-replay [options] FILE...\n"
    "Replays encrypted Kestrix logs (.mrs files, their .bak backups first, in the\n"
    "order given) into an engine with no network: every received line goes, in\n"
    "order, through the engine's own parsing and applying, and what a host would\n"
    "then see is printed: orders (also as working and finished), fills, positions,\n"
    "history, the account and its currencies, the session, the last error and the\n"
    "last rejected order, and the change counters.\n"
    "\n"
    "  --key KEY        the log key (1 to 56 bytes; default MOLV_PYX)\n"
    "  --key-file PATH  read the key from the first line of PATH\n"
    "  --at TIME        stop at HH:MM:SS or HH:MM:SS.mmm (local time of the log):\n"
    "                   the state as it was then; lines logged later are not used\n"
    "  --json           print one JSON object: \"replay\" (files, counts of records,\n"
    "                   sent, received and notes, the time reached, the sessions),\n"
    "                   \"data_id\", \"families\" (each: \"family\" its kx_family code,\n"
    "                   \"counter\", \"rows\" of column: value, the C interface's\n"
    "                   columns), and \"events\" and \"order\" when asked for\n"
    "  --events         print every line as it is replayed (> sent, < received,\n"
    "                   - a note of the engine's), each received line followed by\n"
    "                   the events the engine's hook heard for it\n"
    "  --orders N       follow order N: the requests that name it and each received\n"
    "                   line that changed it, with the order as it was then\n"
    "  --session N      replay only the Nth session of the logs (1 = the first): a\n"
    "                   session starts at a login after a logout (sent or\n"
    "                   answered), with the status note the login wrote, or at the\n"
    "                   start; a login after a dropped connection stays in its\n"
    "                   session\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n"
    "\n"
    "The log keeps no direction or connection: sent lines are known by the shape\n"
    "of the engine's requests, received ones by their reply names. A stamp holds\n"
    "whole seconds; milliseconds come from the writer's tick count. Values the log\n"
    "masked read *** in the replay. The log keeps at most 2972 characters of what\n"
    "arrived at once: a received line cut there is replayed up to its last whole\n"
    "message and reported on standard error. A reconnect's reload settles the book\n"
    "from the order history as the engine did. Several engines writing one log at\n"
    "the same time cannot be told apart line by line: replay one session at a time.\n"
    "Damaged records and records that are not text under the key are reported as\n"
    "kestrix-logcat reports them, and skipped.\n"
    "Options take their value as --opt VALUE or --opt=VALUE; \"--\" ends the options.\n"
    "Exit status: 0 replayed, every record whole; 1 replayed, but damaged records,\n"
    "records that are not text under the key or the rest of cut lines were\n"
    "skipped; 2 a usage error, a file that cannot be opened or read, no record\n"
    "that reads under the key (a wrong key), or an engine that could not replay.\n";

bool ParseReplayOptions(int argc, char** argv, ReplayOptions& options, std::string& error) {
    using Value = LongOption::Value;
    // The assignment's value, true, doubles as the action's success result. The action keeps a
    // reference to the field itself, which must outlive the table; the table is local here and
    // options belongs to the caller.
    auto flag = [](bool& target) { return [&target](const std::string&, std::string&) { return target = true; }; };
    std::vector<LongOption> table = LogKeyOptions(options.key);
    const std::vector<LongOption> more = {
        {"at", Value::kRequired, 0,
         [&options](const std::string& value, std::string& why) {
             // hasAt is needed beside at because 0 is a real time: "00:00:00" sets at to 0 and
             // must still stop the replay.
             if (ParseTimeOfDay(value, options.at)) return options.hasAt = true;
             why = "--at needs HH:MM:SS or HH:MM:SS.mmm, not '" + value + "'";
             return false;
         }},
        {"json", Value::kNone, 0, flag(options.json)},
        {"events", Value::kNone, 0, flag(options.events)},
        {"orders", Value::kRequired, 0,
         [&options](const std::string& value, std::string& why) {
             // An empty order means that none is followed, so it cannot be asked for by name. A
             // '|' is refused because Replayer::Follow looks for the number between two bars, and
             // a bar inside it would make the search span several fields.
             if (!value.empty() && value.find('|') == std::string::npos) {
                 options.order = value;
                 return true;
             }
             why = "--orders needs an order number";
             return false;
         }},
        {"session", Value::kRequired, 0,
         [&options](const std::string& value, std::string& why) {
             size_t used = 0;
             try {
                 // stoi stops at the first character that is not part of the number and reports
                 // how far it got. "2x" gives 2 with used at 1 against a length of 2, and is
                 // refused below; "0" and "-3" are read whole but fail the test for at least 1.
                 options.session = std::stoi(value, &used);
             } catch (...) {
                 used = 0;
             }
             if (used == value.size() && options.session >= 1) return true;
             why = "--session needs a number from 1";
             return false;
         }},
        {"help", Value::kNone, 'h', flag(options.help)},
        {"version", Value::kNone, 0, flag(options.version)},
    };
    // The table must be complete before parsing, since ParseLongOptions identifies an option by
    // its position in it. The copied actions still refer to the same options object.
    table.insert(table.end(), more.begin(), more.end());
    if (!ParseLongOptions(argc, argv, table, &options.files, error)) return false;
    // Help and version succeed before the key and file checks, so "--help" alone is enough. An
    // option that failed to parse has already ended the call by then, even with --help beside it.
    if (options.help || options.version) return true;
    if (!UsableLogKey(options.key, error)) return false;
    if (options.files.empty()) {
        error = "no log file given";
        return false;
    }
    return true;
}
