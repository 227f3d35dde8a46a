#pragma once

#include <string>

// The log key from the first line of a file (a CR before its end left off),
// so that it stays off the command line. false when the file cannot be read.
bool ReadKeyFile(const std::string& path, std::string& key);
