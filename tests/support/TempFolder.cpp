/*
 * Makes a uniquely named folder for a test, deletes it with the object, and reads or writes whole
 * files as raw bytes. The constructors throw when no folder can be made; the file helpers report
 * no failure.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#include <process.h>

#include <atomic>

// Windows has no mkdtemp: names made of the process id and a counter, taken
// by the first create_directory that makes them.
TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path candidate =
            base / ("kestrix-test-" + std::to_string(_getpid()) + "-" + std::to_string(counter++));
        std::error_code error;
        // create_directory returns false without an error when the name already exists, so a
        // folder left by an earlier process with the same id only costs one more attempt.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate.string() + "/";
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}
#else
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    m_path = std::string(buffer.data()) + "/";
}
#endif

TempFolder::~TempFolder() {
    // Passing an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
