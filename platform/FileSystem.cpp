#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CString KxExecutablePath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return CString();
    return CString(buffer, static_cast<int>(n));
}

bool KxFileExists(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    struct stat st;
    return stat(path, &st) == 0;
}

bool KxMakeFolder(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    if (mkdir(path, 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool KxRenameReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    return std::rename(from, to) == 0;
}

long long KxFileLength(const char* path) {
    if (path == nullptr) return -1;
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

void KxSplitPath(const char* path, CString& drive, CString& folder, CString& name, CString& extension) {
    drive.Empty();
    CString p(path);
    int slash = p.ReverseFind('/');
    folder = p.Left(slash + 1);
    CString file = p.Mid(slash + 1);
    int dot = file.ReverseFind('.');
    if (dot < 0) {
        name = file;
        extension.Empty();
    } else {
        name = file.Left(dot);
        extension = file.Mid(dot);
    }
}
