#include "logging/LogPaths.h"

#include <cstdio>
#include <mutex>

#include "logging/LogStamp.h"
#include "platform/FileOpen.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"

namespace {

constexpr int kMaxPathLength = 260;

std::mutex g_hostPathLock;  // guards g_hostPath
CString g_hostPath;         // "" = the running executable

CString HostExecutablePath() {
    {
        std::lock_guard<std::mutex> guard(g_hostPathLock);
        if (!g_hostPath.IsEmpty()) return g_hostPath;
    }
    return KxExecutablePath();
}

// Creates an empty file when none exists; never truncates one that does.
void CreateEmptyFile(const CString& path) {
    if (FileExists(path)) return;
    int fd = KxOpenPrivateFile(path, KxPrivateOpen::kCreateOnly);
    if (fd >= 0) KxCloseFile(fd);
}

}  // namespace

void KxSetHostExecutablePath(const char* path) {
    std::lock_guard<std::mutex> guard(g_hostPathLock);
    g_hostPath = path != nullptr ? path : "";
}

int GetHostFolder(CString& out) {
    CString path = HostExecutablePath();
    // The search runs down to the first character: an executable at the
    // root has the host folder "/" (on Windows the drive's root, "C:\").
    size_t slash = KxLastSeparator(path.View());
    out = slash != std::string_view::npos ? path.Left(static_cast<int>(slash) + 1) : path + kPathSeparator;
    return 1;
}

int GetParentFolder(const char* path, CString& out) {
    out.Empty();
    if (path == nullptr) return 0;
    std::string_view p(path);
    if (p.size() >= static_cast<size_t>(kMaxPathLength)) return 0;
    size_t last = KxLastSeparator(p);
    if (last == std::string_view::npos || last == 0) return 1;
    size_t second = KxLastSeparator(p, last);
    if (second != std::string_view::npos) out = CString(path, static_cast<int>(second + 1));
    return 1;
}

int MakeFolders(const char* filePath) {
    if (filePath == nullptr) return 0;
    CString drive, folder, name, extension;
    KxSplitPath(filePath, drive, folder, name, extension);
    CString target = drive + folder;
    if (target.IsEmpty() || KxFileExists(target)) return 1;
    std::string_view all = target.View();
    for (size_t slash = KxNextSeparator(all, KxDriveLength(all) + 1); slash != std::string_view::npos;
         slash = KxNextSeparator(all, slash + 1)) {
        CString component(all.substr(0, slash));
        if (!KxMakeFolder(component)) break;
    }
    return 1;
}

int FileExists(const char* path) { return KxFileExists(path) ? 1 : 0; }

CString BuildLogBasePath() {
    KxLocalTime now = KxGetLogClock().localTime();
    char date[48];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);

    CString hostFolder, baseFolder;
    GetHostFolder(hostFolder);
    GetParentFolder(hostFolder, baseFolder);
    CString logFolder = baseFolder + "log" + kPathSeparator;
    CString basePath = logFolder + date;

    if (!FileExists(logFolder + ".")) MakeFolders(basePath + ".txt");
    CreateEmptyFile(basePath + ".txt");
    CreateEmptyFile(basePath + ".mrs");
    return basePath;
}
