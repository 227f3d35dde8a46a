/*
 * Turns the command line into a LogcatOptions. A table pairs each option name with a small handler
 * that writes straight into the caller's struct, and ParseLongOptions runs the arguments against
 * it, with the file names going to options.files. Rules that span several options are checked only
 * after the whole line has been parsed, because they depend on the final values. The first failure
 * ends the work with its reason in error, which main prints above the usage text.
 */
#include "tools/logcat/LogcatOptions.h"

#include "tools/logrecords/KeyOptions.h"

// main prints this to standard output for --help and to standard error after a usage error. The
// key length and the 3 listed records are typed out here, so a change to UsableLogKey or to
// kListedUnreadable needs a change here too.
const char* const kLogcatUsage =
    "Usage: kestrix-logcat [options] FILE...\n"
    "Prints the time-stamped lines of encrypted Kestrix logs (.mrs files and their\n"
    ".bak backups), one record per line, files in the order given.\n"
    "\n"
    "  --key KEY        the log key (1 to 56 bytes; default MOLV_PYX)\n"
    "  --key-file PATH  read the key from the first line of PATH (keeps it off the\n"
    "                   command line)\n"
    "  --grep TEXT      print only lines that contain TEXT\n"
    "  --json           one JSON object a line: stamp, tick, direction (sent,\n"
    "                   received or note), server (ssm, its or \"\"), text, file,\n"
    "                   offset (the record's byte offset in its file)\n"
    "  --csv            the same fields as CSV rows, under a header row\n"
    "  -f, --follow     after the last file, keep printing records as they are\n"
    "                   appended (follows the log across a rotation)\n"
    "  -h, --help       this text\n"
    "  --version        the program's version and its TLS library's\n"
    "\n"
    "A damaged record is reported on standard error with its byte offset and reading\n"
    "goes on after the next |KAVR| separator. Records that are not text under the\n"
    "key (a wrong key, or changed bytes) are never printed: the first 3 of each file\n"
    "are reported with their offsets, the rest as one count at the end of the file.\n"
    "The log does not record which way a line went nor on which connection: --json\n"
    "and --csv tell both from the text (requests by their shape, replies by their\n"
    "name; a line the engine wrote itself is a note). --grep looks at the line as\n"
    "logged, stamp included.\n"
    "Options take their value as --opt VALUE or --opt=VALUE; \"--\" ends the options.\n"
    "Exit status: 0 all records whole; 1 damaged records or records that are not\n"
    "text under the key; 2 a usage error, or a file that cannot be opened or read.\n";

bool ParseLogcatOptions(int argc, char** argv, LogcatOptions& options, std::string& error) {
    using Value = LongOption::Value;
    // Makes a handler that stores the option's value. It holds a reference to the target, so
    // options has to outlive the table, which it does because the table is local.
    auto text = [](std::string& target) {
        return [&target](const std::string& value, std::string&) {
            target = value;
            return true;
        };
    };
    // The assignment yields true, which is also the handler's success result.
    auto flag = [](bool& target) { return [&target](const std::string&, std::string&) { return target = true; }; };
    std::vector<LongOption> table = LogKeyOptions(options.key);
    const std::vector<LongOption> more = {
        {"grep", Value::kRequired, 0, text(options.grep)},
        {"json", Value::kNone, 0, flag(options.json)},
        {"csv", Value::kNone, 0, flag(options.csv)},
        {"follow", Value::kNone, 'f', flag(options.follow)},
        {"help", Value::kNone, 'h', flag(options.help)},
        {"version", Value::kNone, 0, flag(options.version)},
    };
    table.insert(table.end(), more.begin(), more.end());
    if (!ParseLongOptions(argc, argv, table, &options.files, error)) return false;
    // Leaves before the checks below, so --help and --version work without a log file.
    if (options.help || options.version) return true;
    // Checked here and not in the handlers, so the same test covers the default, --key and
    // --key-file.
    if (!UsableLogKey(options.key, error)) return false;
    if (options.json && options.csv) {
        error = "--json and --csv exclude each other";
        return false;
    }
    if (options.files.empty()) {
        error = "no log file given";
        return false;
    }
    return true;
}
