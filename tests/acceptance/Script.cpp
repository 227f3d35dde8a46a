/*
 * Turns script text into numbered steps and finds the script files of a folder. Load reads a whole
 * file and passes its text to Parse, which can also be called directly on a piece of text.
 */
#include "tests/acceptance/Script.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kxaccept {
namespace {

// Carriage returns count as blanks, so files with Windows line ends parse the same.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<Step> Script::Parse(const std::string& text) {
    std::vector<Step> steps;
    std::istringstream lines(text);
    std::string raw;
    // The number also counts skipped lines, so it matches the line an editor shows.
    for (int number = 1; std::getline(lines, raw); ++number) {
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        Step step;
        step.line = number;
        const size_t blank = line.find_first_of(" \t");
        step.command = line.substr(0, blank);
        // A lone command word has no blank after it and gets an empty rest.
        step.rest = blank == std::string::npos ? "" : Trimmed(line.substr(blank));
        std::istringstream words(step.rest);
        for (std::string word; words >> word;) step.words.push_back(word);
        steps.push_back(std::move(step));
    }
    return steps;
}

bool Script::Load(const std::string& path, Script& out) {
    std::ifstream file(path);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    out.path = path;
    out.name = std::filesystem::path(path).stem().string();
    out.steps = Parse(text.str());
    return true;
}

std::vector<std::string> ScriptFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".kx") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kxaccept
