#pragma once

#include <string>
#include <vector>

// Every encrypted log file (".mrs" in its name) in folder whose name starts with prefix (the live
// file and its backups), read whole: the lines of all of them, and the damage
// found (file name and offset, one entry each).
struct FolderRecords {
    std::vector<std::string> lines;                  // all files' lines
    std::vector<std::vector<std::string>> perFile;  // the same, file by file (in the order of files)
    std::vector<std::string> damage;
    std::vector<std::string> files;  // names, sorted
};
FolderRecords ReadEncryptedLogs(const std::string& folder, const std::string& prefix,
                                const std::string& key = "MOLV_PYX");

// The same for plain log files (".txt" in the name): every line (stamp included, CR LF left off).
FolderRecords ReadPlainLogs(const std::string& folder, const std::string& prefix);
