#include "tools/logcat/LogcatOptions.h"

#include <cstring>
#include <fstream>

const char* const kLogcatUsage =
    "usage: kestrix-logcat [options] FILE...\n"
    "Prints the time-stamped lines of encrypted Kestrix logs (.mrs files and their\n"
    ".bak backups), one record per line, files in the order given.\n"
    "\n"
    "  --key KEY        the log key (1 to 56 bytes; default MOLV_PYX)\n"
    "  --key-file PATH  read the key from the first line of PATH (keeps it off the\n"
    "                   command line)\n"
    "  --grep TEXT      print only lines that contain TEXT\n"
    "  --follow         after the last file, keep printing records as they are\n"
    "                   appended (follows the log across a rotation)\n"
    "  --help           this text\n"
    "\n"
    "A damaged record is reported on standard error with its byte offset and reading\n"
    "goes on after the next |KAVR| separator.\n"
    "Exit status: 0 all records whole, 1 damage found, 2 usage or file error.\n";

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
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--follow" || arg == "-f") {
            options.follow = true;
        } else if (arg == "--grep") {
            if (!value(options.grep)) return false;
        } else if (arg == "--key") {
            if (!value(options.key)) return false;
        } else if (arg == "--key-file") {
            std::string path;
            if (!value(path)) return false;
            if (!ReadKeyFile(path, options.key)) {
                error = "cannot read the key file " + path;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.help) return true;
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
