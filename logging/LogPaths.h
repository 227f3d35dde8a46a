#pragma once

#include "kestrix/CString.h"

// Where the day's logs live: a "log/" folder beside the host program's folder,
// files named by the local date. All paths use "/".

// The folder of the running executable with a trailing "/". Always 1.
int GetHostFolder(CString& out);

// The parent folder of path, with a trailing "/": everything up to and
// including the second "/" from the end ("" when path has fewer than two).
// 0 with out "" when path is null or 260 characters or longer, else 1.
int GetParentFolder(const char* path, CString& out);

// Creates the missing folders of filePath's folder part, top down, without
// changing the current folder; stops at the first folder that cannot be made,
// and sets *error (when given) to why it could not (its errno; 0 when none
// failed). 0 when filePath is null, else 1.
int MakeFolders(const char* filePath, int* error = nullptr);

// 1 when a file or folder exists at path, else 0.
int FileExists(const char* path);

// The environment variable that names the log folder when no folder was set.
inline constexpr const char* kLogFolderVariable = "KESTRIX_LOG_DIR";

// The folder both logs go to, with a trailing "/": the folder set by
// KxSetLogFolder, else the one KESTRIX_LOG_DIR names, else "log/" in the
// parent of the host folder.
CString KxLogFolder();

// The folder for KxLogFolder; null or "" goes back to the default.
void KxSetLogFolder(const char* folder);

// The log folder followed by the local date ("%Y%m%d", from the log clock),
// without extension. Creates the log folder and both log files (".txt" and
// ".mrs") empty when missing; a folder or file that cannot be made is
// reported (KxReportLogFailure), and the base path returned all the same.
CString BuildLogBasePath();

// The executable path GetHostFolder starts from. Null (the default) means the
// running executable; tests give a path inside a temporary folder tree.
void KxSetHostExecutablePath(const char* path);
