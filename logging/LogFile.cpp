#if !defined(_WIN32)
#include "logging/LogFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int KxOpenLogAppend(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {
KxFileIdentity FromStat(const struct stat& st) {
    KxFileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.length = static_cast<long long>(st.st_size);
    id.links = st.st_nlink;
    return id;
}
}  // namespace

KxFileIdentity KxIdentityOfPath(const char* path) {
    struct stat st;
    if (path == nullptr || ::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return KxFileIdentity{};
    return FromStat(st);
}

KxFileIdentity KxIdentityOfFd(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return KxFileIdentity{};
    return FromStat(st);
}

int KxRenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a hard link fails on a
    // taken name just the same, then the old name goes.
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

size_t KxWriteAll(int fd, const char* bytes, size_t length, int* error) {
    size_t done = 0;
    *error = 0;
    while (done < length) {
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            *error = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    return done;
}

long long KxFileSizeLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<long long>(limit.rlim_cur);
}
#endif
