#pragma once

#include <string>
#include <vector>

// Where this program's engines log, and the last lines of the encrypted log
// read back with kestrix-logcat (found beside this program, installed or in
// the build tree).
namespace LogTail {

// The log folder: beside the folder of the running program, as the engine
// makes it ("<parent>/log/").
std::string LogFolder();
// Today's encrypted log in that folder.
std::string CipherLogPath();
// The last `count` lines kestrix-logcat prints for path; false with error set
// when the reader cannot be found or run.
bool LastLines(const std::string& path, size_t count, std::vector<std::string>& lines, std::string& error);

}  // namespace LogTail
