#pragma once

#include <string>
#include <vector>

// What kestrix-logcat was asked to do.
struct LogcatOptions {
    std::string key = "MOLV_PYX";
    bool follow = false;
    bool help = false;
    bool version = false;
    std::string grep;  // "" prints every line
    std::vector<std::string> files;
};

// false with error set when the arguments cannot be used.
bool ParseLogcatOptions(int argc, char** argv, LogcatOptions& options, std::string& error);

extern const char* const kLogcatUsage;
