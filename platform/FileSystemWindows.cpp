#if defined(_WIN32)
#include <direct.h>
#include <windows.h>

#include <cerrno>

#include "platform/FileSystem.h"

// The path of the program the process runs (also when the library is a DLL).
CString KxExecutablePath() {
    char buffer[MAX_PATH * 4];
    DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return CString();
    return CString(buffer, static_cast<int>(n));
}

bool KxMakeFolder(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    if (::CreateDirectoryA(path, nullptr)) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int KxMakePrivateFolder(const char* path) { return ::_mkdir(path) == 0 ? 0 : errno; }

// rename() on Windows fails when the target exists; the replacing move does not.
bool KxRenameReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}
#endif
