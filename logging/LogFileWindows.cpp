#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "logging/LogFile.h"

// The Windows side of the log writers' file calls. A reparse point (a
// symbolic link or a junction) at a log's name is opened as itself, never
// followed, and refused as not a regular file.

namespace {
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}

bool IsPlainFile(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

KxFileIdentity FromInfo(const BY_HANDLE_FILE_INFORMATION& info) {
    KxFileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.length = static_cast<long long>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    id.links = info.nNumberOfLinks;
    return id;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}  // namespace

int KxOpenLogAppend(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    HANDLE h = ::CreateFileA(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info) || !IsPlainFile(info)) {
        ::CloseHandle(h);
        errno = ELOOP;
        return -1;
    }
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

KxFileIdentity KxIdentityOfPath(const char* path) {
    if (path == nullptr) return KxFileIdentity{};
    HANDLE h = ::CreateFileA(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return KxFileIdentity{};
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = ::GetFileInformationByHandle(h, &info) && IsPlainFile(info);
    ::CloseHandle(h);
    return ok ? FromInfo(info) : KxFileIdentity{};
}

// A file removed while open stays under its name, delete-pending, until the
// last handle is closed: it counts as removed (no links), so the writer
// closes it and starts a new one.
KxFileIdentity KxIdentityOfFd(int fd) {
    if (fd < 0) return KxFileIdentity{};
    HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(h, &info)) return KxFileIdentity{};
    KxFileIdentity id = FromInfo(info);
    FILE_STANDARD_INFO standard;
    if (::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        id.links = 0;
    return id;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
int KxRenameNoReplace(const char* from, const char* to) {
    if (::MoveFileExA(from, to, 0)) return 0;
    return ErrnoOf(::GetLastError());
}

size_t KxWriteAll(int fd, const char* bytes, size_t length, int* error) {
    size_t done = 0;
    *error = 0;
    while (done < length) {
        size_t chunk = length - done;
        if (chunk > 0x40000000u) chunk = 0x40000000u;
        int n = ::_write(fd, bytes + done, static_cast<unsigned>(chunk));
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else {
            *error = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    return done;
}

void KxSayOnStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

long long KxFileSizeLimit() { return -1; }
#endif
