#include "logging/LogPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "logging/LogFile.h"
#include "logging/LogHealth.h"
#include "logging/LogStamp.h"
#include "platform/FileOpen.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"

namespace {

constexpr int kMaxPathLength = 260;

std::mutex g_hostPathLock;  // guards g_hostPath and g_logFolder
CString g_hostPath;         // "" = the running executable
CString g_logFolder;        // "" = KESTRIX_LOG_DIR, else beside the host folder

CString HostExecutablePath() {
    {
        std::lock_guard<std::mutex> guard(g_hostPathLock);
        if (!g_hostPath.IsEmpty()) return g_hostPath;
    }
    return KxExecutablePath();
}

// Creates an empty file when none exists; never truncates one that does,
// never follows a link planted at its name. A file that cannot be opened
// is reported now, so a host asking right after building its engine knows.
void CreateEmptyFile(const CString& path, KxLogName log) {
    int fd = KxOpenLogAppend(path);
    if (fd >= 0) {
        ::close(fd);
    } else {
        KxReportLogFailure(log, KxLogFailure::kOpen, path, errno, 0);
    }
}

CString WithTrailingSlash(const CString& folder) {
    return folder.IsEmpty() || folder.Right(1) == "/" ? folder : folder + "/";
}

}  // namespace

void KxSetLogFolder(const char* folder) {
    std::lock_guard<std::mutex> guard(g_hostPathLock);
    g_logFolder = folder != nullptr ? folder : "";
}

CString KxLogFolder() {
    CString chosen;
    {
        std::lock_guard<std::mutex> guard(g_hostPathLock);
        chosen = g_logFolder;
    }
    if (chosen.IsEmpty()) {
        const char* fromEnvironment = std::getenv(kLogFolderVariable);
        if (fromEnvironment != nullptr) chosen = fromEnvironment;
    }
    if (!chosen.IsEmpty()) return WithTrailingSlash(chosen);
    CString hostFolder, baseFolder;
    GetHostFolder(hostFolder);
    GetParentFolder(hostFolder, baseFolder);
    return baseFolder + "log" + kPathSeparator;
}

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

int MakeFolders(const char* filePath, int* error) {
    if (error != nullptr) *error = 0;
    if (filePath == nullptr) return 0;
    CString drive, folder, name, extension;
    KxSplitPath(filePath, drive, folder, name, extension);
    CString target = drive + folder;
    if (target.IsEmpty() || KxFileExists(target)) return 1;
    std::string_view all = target.View();
    for (size_t slash = KxNextSeparator(all, KxDriveLength(all) + 1); slash != std::string_view::npos;
         slash = KxNextSeparator(all, slash + 1)) {
        CString component(all.substr(0, slash));
        if (!KxMakeFolder(component)) {
            // Asked once more for its errno: the folders below it would only
            // say that their parent is missing. One that exists is a file in
            // the way of the folders below it.
            if (error != nullptr) {
                *error = KxMakePrivateFolder(component);
                if (*error == EEXIST) *error = ENOTDIR;
            }
            break;
        }
    }
    return 1;
}

int FileExists(const char* path) { return KxFileExists(path) ? 1 : 0; }

CString BuildLogBasePath() {
    KxLocalTime now = KxGetLogClock().localTime();
    char date[48];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);

    CString logFolder = KxLogFolder();
    CString basePath = logFolder + date;

    if (!FileExists(logFolder + ".")) {
        int error = 0;
        MakeFolders(basePath + ".txt", &error);
        if (!FileExists(logFolder + ".")) {
            // The first folder of the path that could not be made says why.
            if (error == 0) error = KxMakePrivateFolder(logFolder.Left(logFolder.GetLength() - 1));
            KxReportLogFailure(KxLogName::kEncrypted, KxLogFailure::kFolder, logFolder, error, 0);
            return basePath;  // both writers will report their files as they fail
        }
    }
    CreateEmptyFile(basePath + ".txt", KxLogName::kPlain);
    CreateEmptyFile(basePath + ".mrs", KxLogName::kEncrypted);
    return basePath;
}
