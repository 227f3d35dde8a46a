#pragma once

#include <cstdio>

// Files the library writes for itself (the logs): opened in binary mode, not
// inherited by child processes, created readable and writable by their owner
// only. On Windows "owner only" is what the folder's access list grants; the
// file is created writable (not read-only) and nothing wider is added.

enum class KxPrivateOpen {
    kCreateOnly,  // create when missing, keep the contents otherwise
    kTruncate,    // create or empty
    kAppend,      // create when missing, every write at the end
};

// An open descriptor for writing, or -1.
int KxOpenPrivateFile(const char* path, KxPrivateOpen how);

// A stdio stream on the descriptor (mode as for fdopen; binary on every
// platform), or null with the descriptor still open.
FILE* KxStreamOnFile(int fd, const char* mode);

void KxCloseFile(int fd);

// Length in bytes of the file under an open stream (flushed first), or -1.
long long KxStreamFileLength(FILE* file);

// Opens path for reading, in binary mode and not inherited; -1 on failure.
int KxOpenForReading(const char* path);

// Makes standard input binary (Windows reads it as text otherwise).
void KxBinaryStandardInput();
