#pragma once

#include <string>
#include <vector>

// What kestrix-logcat was asked to do.
struct LogcatOptions {
    std::string key = "MOLV_PYX";
    bool follow = false;
    bool help = false;
    bool version = false;
    bool json = false;  // one JSON object a line
    bool csv = false;   // one CSV row a line, a header first
    std::string grep;  // "" prints every line
    std::vector<std::string> files;
};

// false with error set when the arguments cannot be used.
bool ParseLogcatOptions(int argc, char** argv, LogcatOptions& options, std::string& error);

extern const char* const kLogcatUsage;
