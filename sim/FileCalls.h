// The file calls the state file is written with: the POSIX ones, and on Windows the C runtime's
// (files opened in binary mode and not inherited; fsync is the runtime's commit to disk).
#pragma once

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif

inline int fsync(int fd) { return ::_commit(fd); }
#else
#include <unistd.h>
#endif
