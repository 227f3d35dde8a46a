#include "logging/LogPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "logging/LogStamp.h"
#include "platform/FileSystem.h"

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
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

void KxSetHostExecutablePath(const char* path) {
    std::lock_guard<std::mutex> guard(g_hostPathLock);
    g_hostPath = path != nullptr ? path : "";
}

int GetHostFolder(CString& out) {
    CString path = HostExecutablePath();
    // No drive part here, so the search runs down to the first character:
    // an executable at the root has the host folder "/".
    int slash = path.ReverseFind('/');
    out = slash >= 0 ? path.Left(slash + 1) : path + "/";
    return 1;
}

int GetParentFolder(const char* path, CString& out) {
    out.Empty();
    if (path == nullptr) return 0;
    std::string_view p(path);
    if (p.size() >= static_cast<size_t>(kMaxPathLength)) return 0;
    size_t last = p.rfind('/');
    if (last == std::string_view::npos || last == 0) return 1;
    size_t second = p.rfind('/', last - 1);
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
    for (size_t slash = all.find('/', 1); slash != std::string_view::npos; slash = all.find('/', slash + 1)) {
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
    CString logFolder = baseFolder + "log/";
    CString basePath = logFolder + date;

    if (!FileExists(logFolder + ".")) MakeFolders(basePath + ".txt");
    CreateEmptyFile(basePath + ".txt");
    CreateEmptyFile(basePath + ".mrs");
    return basePath;
}
