#if !defined(_WIN32)
#include "logging/LogFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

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

// SIGXFSZ held back on this thread for one write. The file size limit can be
// lowered at any moment (by this process or, with prlimit, another), so no
// look at it before a write is ever enough: held back, a write past it fails
// with EFBIG, and the signal that write raised is taken off this thread
// instead of ending the host.
class CFileSizeSignalHold {
public:
    CFileSizeSignalHold() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGXFSZ);
        m_restore = ::pthread_sigmask(SIG_BLOCK, &m_set, &m_old) == 0;
    }
    ~CFileSizeSignalHold() {
        if (m_restore) ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    CFileSizeSignalHold(const CFileSizeSignalHold&) = delete;
    CFileSizeSignalHold& operator=(const CFileSizeSignalHold&) = delete;

    // Takes the signal a refused write raised (one at most is pending).
    void TakeRaised() {
        const struct timespec now = {0, 0};
        while (::sigtimedwait(&m_set, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t m_set;
    sigset_t m_old;
    bool m_restore = false;
};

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
    CFileSizeSignalHold hold;
    while (done < length) {
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            *error = n < 0 ? errno : ENOSPC;
            if (*error == EFBIG) hold.TakeRaised();
            break;
        }
    }
    return done;
}

void KxSayOnStandardError(const char* text) {
    CFileSizeSignalHold hold;
    errno = 0;
    const bool lost = std::fprintf(stderr, "%s\n", text) < 0 || std::fflush(stderr) != 0;
    if (lost && errno == EFBIG) hold.TakeRaised();
}

long long KxFileSizeLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<long long>(limit.rlim_cur);
}
#endif
