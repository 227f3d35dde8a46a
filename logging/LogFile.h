#pragma once

#include <cstddef>
#include <cstdint>

// File calls of the log writers. Paths are never followed through a
// symbolic link (on Windows: any reparse point): a link planted at a log's
// name would redirect the appends. LogFile.cpp holds the POSIX calls,
// LogFileWindows.cpp the Windows ones; each builds only on its platform.

// Opens path for appending, creating it readable by its owner only; never
// truncates and never follows a symbolic link in the last component.
// The descriptor, or -1 with errno set.
int KxOpenLogAppend(const char* path);

// Which file a path or descriptor names, and its length.
struct KxFileIdentity {
    std::uint64_t device = 0;  // Windows: the volume serial number
    std::uint64_t inode = 0;   // Windows: the file index
    long long length = -1;     // -1: no such file (or it could not be read)
    std::uint64_t links = 0;   // 0: removed from its folder
    bool SameFileAs(const KxFileIdentity& other) const {
        return length >= 0 && other.length >= 0 && device == other.device && inode == other.inode;
    }
};
KxFileIdentity KxIdentityOfPath(const char* path);  // lstat: a link is not its target
KxFileIdentity KxIdentityOfFd(int fd);

// Moves from to to unless to exists; never replaces a file. 0 when moved,
// else the errno value (EEXIST when to is taken).
int KxRenameNoReplace(const char* from, const char* to);

// Writes all of length bytes at the end of fd; returns the bytes written,
// with *error the errno value of a failure (0 when all went). A write past
// the file size limit fails with EFBIG and never raises SIGXFSZ, whenever the
// limit was set.
size_t KxWriteAll(int fd, const char* bytes, size_t length, int* error);

// text and a line end on standard error, which may be a file: past the file
// size limit the line is lost rather than the process ended.
void KxSayOnStandardError(const char* text);

// The largest file this process may write (RLIMIT_FSIZE), -1 for no limit
// (always -1 on Windows, which has no such limit).
long long KxFileSizeLimit();
