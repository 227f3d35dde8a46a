/*
 * Finds the executable, makes folders and renames files through direct system calls.
 */
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/FileSystem.h"

CString KxExecutablePath() {
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return CString();
    return CString(buffer, static_cast<int>(n));
}

bool KxMakeFolder(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    if (mkdir(path, 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    // An existing name counts only if it is a folder; stat follows links, so a link to a folder
    // passes.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int KxMakePrivateFolder(const char* path) { return ::mkdir(path, 0700) == 0 ? 0 : errno; }

bool KxRenameReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    return std::rename(from, to) == 0;
}
#endif
