#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What kestrix-replay was asked to do.
struct ReplayOptions {
    std::string key = "MOLV_PYX";
    bool json = false;
    bool events = false;
    bool help = false;
    bool version = false;
    bool hasAt = false;
    int64_t at = 0;     // milliseconds since midnight: nothing logged after it is replayed
    std::string order;  // follow this order number ("" none)
    int session = 0;    // 1 = the first session of the logs; 0 every record
    std::vector<std::string> files;
};

// false with error set when the arguments cannot be used.
bool ParseReplayOptions(int argc, char** argv, ReplayOptions& options, std::string& error);

extern const char* const kReplayUsage;
