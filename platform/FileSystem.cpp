/*
 * Answers existence and length queries through stat, and splits paths by the separator and drive
 * rules of PathRules.h.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/PathRules.h"

bool KxFileExists(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    struct stat st;
    return stat(path, &st) == 0;
}

long long KxFileLength(const char* path) {
    if (path == nullptr) return -1;
#if defined(_WIN32)
    struct _stat64 st;
    if (_stat64(path, &st) != 0) return -1;
#else
    struct stat st;
    if (stat(path, &st) != 0) return -1;
#endif
    return static_cast<long long>(st.st_size);
}

void KxSplitPath(const char* path, CString& drive, CString& folder, CString& name, CString& extension) {
    CString p(path);
    int driveLength = static_cast<int>(KxDriveLength(p.View()));
    drive = p.Left(driveLength);
    size_t found = KxLastSeparator(p.View());
    // With no separator, slash stands just before the name, so the folder comes out empty: "a.txt"
    // without a drive gives -1 and the file starts at 0.
    int slash = found == std::string_view::npos ? driveLength - 1 : static_cast<int>(found);
    folder = p.Mid(driveLength, slash + 1 - driveLength);
    CString file = p.Mid(slash + 1);
    // Searched in the file part only, so dots in folders don't count; "a.tar.gz" gives "a.tar" and
    // ".gz".
    int dot = file.ReverseFind('.');
    if (dot < 0) {
        name = file;
        extension.Empty();
    } else {
        name = file.Left(dot);
        extension = file.Mid(dot);
    }
}
