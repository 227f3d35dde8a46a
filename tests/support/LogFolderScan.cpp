/*
 * Picks a folder's log files by name and gathers their lines both per file and in one list.
 * Encrypted files are decoded by ReadLogBytes, plain ones split at CR LF; damage is noted as
 * name@offset and the scan goes on.
 */
#include "tests/support/LogFolderScan.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/LogRecords.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> NamesWith(const std::string& folder, const std::string& prefix, const std::string& part) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // rfind from position 0 matches only at the start of the name, while part may stand
        // anywhere, so names with a suffix after the extension match too.
        if (name.rfind(prefix, 0) == 0 && name.find(part) != std::string::npos) names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the order of the files and of the joined lines
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

FolderRecords ReadEncryptedLogs(const std::string& folder, const std::string& prefix, const std::string& key) {
    FolderRecords all;
    all.files = NamesWith(folder, prefix, ".mrs");
    for (const std::string& name : all.files) {
        // The name is appended directly, so folder must end with a path separator.
        ReadBack back = ReadLogBytes(ReadFileBytes(folder + name), key);
        all.lines.insert(all.lines.end(), back.lines.begin(), back.lines.end());
        all.perFile.push_back(back.lines);
        for (uint64_t offset : back.damageOffsets) all.damage.push_back(name + "@" + std::to_string(offset));
    }
    return all;
}

FolderRecords ReadPlainLogs(const std::string& folder, const std::string& prefix) {
    FolderRecords all;
    all.files = NamesWith(folder, prefix, ".txt");
    for (const std::string& name : all.files) {
        std::string bytes = ReadFileBytes(folder + name);
        // Added before splitting, so an empty file has an entry too and perFile stays parallel to
        // files.
        all.perFile.emplace_back();
        size_t start = 0;
        for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
            all.perFile.back().push_back(bytes.substr(start, end - start));
            all.lines.push_back(all.perFile.back().back());
            start = end + 2;
        }
        // Bytes after the last CR LF are an unfinished line: "a\r\nbc" gives the line "a" and
        // damage at offset 3.
        if (start != bytes.size()) all.damage.push_back(name + "@" + std::to_string(start));
    }
    return all;
}
