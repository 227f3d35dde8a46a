/*
 * Opens, wraps and measures files with plain POSIX descriptor calls.
 */
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileOpen.h"

int KxOpenPrivateFile(const char* path, KxPrivateOpen how) {
    // Indexed by the enumerator's value, so the entries must keep the order of KxPrivateOpen:
    // kTruncate is 1 and picks O_TRUNC.
    static constexpr int kFlags[] = {O_RDWR | O_CREAT, O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND};
    return ::open(path, kFlags[static_cast<int>(how)] | O_CLOEXEC, 0600);
}

FILE* KxStreamOnFile(int fd, const char* mode) { return ::fdopen(fd, mode); }

void KxCloseFile(int fd) { ::close(fd); }

int KxOpenForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

void KxBinaryStandardInput() {}

long long KxStreamFileLength(FILE* file) {
    // Bytes still in the stdio buffer are missing from st_size, hence the flush before fstat.
    if (file == nullptr || std::fflush(file) != 0) return -1;
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}
#endif
