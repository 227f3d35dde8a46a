/*
 * Does the file opening through the C runtime's descriptor calls, with binary mode and no
 * inheritance set on each open.
 */
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/FileOpen.h"

int KxOpenPrivateFile(const char* path, KxPrivateOpen how) {
    // Same order as KxPrivateOpen, whose value is the index.
    static constexpr int kFlags[] = {_O_RDWR | _O_CREAT, _O_WRONLY | _O_CREAT | _O_TRUNC,
                                     _O_WRONLY | _O_CREAT | _O_APPEND};
    return ::_open(path, kFlags[static_cast<int>(how)] | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// The stream is binary whatever the mode says: "\n" is never stored as "\r\n".
FILE* KxStreamOnFile(int fd, const char* mode) {
    char binary[8] = {};
    size_t length = std::strlen(mode);
    // Leaves room for an added 'b' and the final zero: a mode of up to 6 characters fits.
    if (length > sizeof binary - 2) return nullptr;
    std::memcpy(binary, mode, length);
    // "w" becomes "wb" and "rb" stays; the zero-filled buffer keeps the result terminated.
    if (std::strchr(binary, 'b') == nullptr) binary[length] = 'b';
    return ::_fdopen(fd, binary);
}

void KxCloseFile(int fd) { ::_close(fd); }

int KxOpenForReading(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

void KxBinaryStandardInput() { ::_setmode(0, _O_BINARY); }

long long KxStreamFileLength(FILE* file) {
    if (file == nullptr || std::fflush(file) != 0) return -1;
    // The 64-bit structure holds lengths of 2 GB and more.
    struct _stat64 st;
    if (::_fstat64(::_fileno(file), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}
#endif
