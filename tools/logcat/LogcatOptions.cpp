#include "tools/logcat/LogcatOptions.h"

#include <fstream>

#include "tools/options/LongOptions.h"

const char* const kLogcatUsage =
    "Usage: kestrix-logcat [options] FILE...\n"
    "Prints the time-stamped lines of encrypted Kestrix logs (.mrs files and their\n"
    ".bak backups), one record per line, files in the order given.\n"
    "\n"
    "  --key KEY        the log key (1 to 56 bytes; default MOLV_PYX)\n"
    "  --key-file PATH  read the key from the first line of PATH (keeps it off the\n"
    "                   command line)\n"
    "  --grep TEXT      print only lines that contain TEXT\n"
    "  -f, --follow     after the last file, keep printing records as they are\n"
    "                   appended (follows the log across a rotation)\n"
    "  -h, --help       this text\n"
    "  --version        the program's version and its TLS library's\n"
    "\n"
    "A damaged record is reported on standard error with its byte offset and reading\n"
    "goes on after the next |KAVR| separator. Records that are not text under the\n"
    "key (a wrong key, or changed bytes) are never printed: the first 3 of each file\n"
    "are reported with their offsets, the rest as one count at the end of the file.\n"
    "Options take their value as --opt VALUE or --opt=VALUE; \"--\" ends the options.\n"
    "Exit status: 0 all records whole; 1 damaged records or records that are not\n"
    "text under the key; 2 a usage error, or a file that cannot be opened or read.\n";

namespace {

bool ReadKeyFile(const std::string& path, std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return true;
}

}  // namespace

bool ParseLogcatOptions(int argc, char** argv, LogcatOptions& options, std::string& error) {
    using Value = LongOption::Value;
    auto text = [](std::string& target) {
        return [&target](const std::string& value, std::string&) {
            target = value;
            return true;
        };
    };
    auto flag = [](bool& target) { return [&target](const std::string&, std::string&) { return target = true; }; };
    const std::vector<LongOption> table = {
        {"key", Value::kRequired, 0, text(options.key)},
        {"key-file", Value::kRequired, 0,
         [&options](const std::string& path, std::string& why) {
             if (ReadKeyFile(path, options.key)) return true;
             why = "cannot read the key file " + path;
             return false;
         }},
        {"grep", Value::kRequired, 0, text(options.grep)},
        {"follow", Value::kNone, 'f', flag(options.follow)},
        {"help", Value::kNone, 'h', flag(options.help)},
        {"version", Value::kNone, 0, flag(options.version)},
    };
    if (!ParseLongOptions(argc, argv, table, &options.files, error)) return false;
    if (options.help || options.version) return true;
    if (options.key.empty() || options.key.size() > 56) {
        error = "the key must be 1 to 56 bytes";
        return false;
    }
    if (options.files.empty()) {
        error = "no log file given";
        return false;
    }
    return true;
}
