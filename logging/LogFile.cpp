#include "logging/LogFile.h"

#include <cstring>

#include "platform/FileOpen.h"

FILE* KxOpenLogFile(const char* path, const char* mode) {
    if (path == nullptr || *path == '\0' || mode == nullptr) return nullptr;
    int fd =
        KxOpenPrivateFile(path, std::strchr(mode, 'a') != nullptr ? KxPrivateOpen::kAppend : KxPrivateOpen::kTruncate);
    if (fd < 0) return nullptr;
    FILE* file = KxStreamOnFile(fd, mode);
    if (file == nullptr) KxCloseFile(fd);
    return file;
}

long long KxOpenFileLength(FILE* file) { return KxStreamFileLength(file); }
