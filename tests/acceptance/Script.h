// One acceptance script: a behaviour written as the steps a host and a broker's servers take.
// Each non-blank line that does not start with "#" is a step: a command word and its words.
#pragma once

#include <string>
#include <vector>

namespace kxaccept {

struct Step {
    int line = 0;                    // 1-based, for reports
    std::string command;             // the first word
    std::vector<std::string> words;  // the words after it, split at blanks
    std::string rest;                // the text after the command word, as written
};

struct Script {
    std::string name;  // the file name without ".kx"
    std::string path;
    std::vector<Step> steps;

    // Reads a script file; false when it cannot be read.
    static bool Load(const std::string& path, Script& out);
    // The steps of a script's text.
    static std::vector<Step> Parse(const std::string& text);
};

// The script files (*.kx) of a folder, sorted by name.
std::vector<std::string> ScriptFiles(const std::string& folder);

}  // namespace kxaccept
