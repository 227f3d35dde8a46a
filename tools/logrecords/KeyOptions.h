#pragma once

#include <string>
#include <vector>

#include "tools/options/LongOptions.h"

// The log key options every log tool takes, writing key: --key KEY, and
// --key-file PATH (the first line of the file, a CR before its end left off,
// so that the key stays off the command line).
std::vector<LongOption> LogKeyOptions(std::string& key);

// false with error set when key is not 1 to 56 bytes.
bool UsableLogKey(const std::string& key, std::string& error);
