#pragma once

#include "kestrix/CString.h"

// Full path of the running executable (the host program), "" if unknown.
CString KxExecutablePath();

// True when a file or folder exists at path.
bool KxFileExists(const char* path);

// Creates one folder; true when it was created or already exists as a folder.
bool KxMakeFolder(const char* path);

// Creates one folder open to its owner only (Windows: what the parent's access
// list grants); 0 when created, else the errno value (EEXIST when taken).
int KxMakePrivateFolder(const char* path);

// Renames from to to, replacing an existing file named to.
bool KxRenameReplace(const char* from, const char* to);

// Length of the file in bytes, or -1 when it cannot be read.
long long KxFileLength(const char* path);

// Splits a path into drive ("C:" on Windows, always empty elsewhere), folder
// (with its trailing separator), file name and extension (with its leading ".").
void KxSplitPath(const char* path, CString& drive, CString& folder, CString& name, CString& extension);
