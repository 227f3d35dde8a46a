#include "logging/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

FILE* KxOpenLogFile(const char* path, const char* mode) {
    if (path == nullptr || *path == '\0' || mode == nullptr) return nullptr;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (std::strchr(mode, 'a') != nullptr ? O_APPEND : O_TRUNC);
    int fd = ::open(path, flags, 0600);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) ::close(fd);
    return file;
}

long long KxOpenFileLength(FILE* file) {
    if (file == nullptr || std::fflush(file) != 0) return -1;
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}
