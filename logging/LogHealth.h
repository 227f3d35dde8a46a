#pragma once

#include <cstdint>

#include "kestrix/CString.h"

// What is known about the logs' health: the folder they go to, the last
// failure and how many records were lost. Every failure cause is said once
// on standard error (and to the observer, when one is set); the state keeps
// the latest of each for the host to ask.

// The two logs, as the reports name them.
enum class KxLogName : int { kEncrypted = 0, kPlain = 1 };
inline constexpr int kLogNameCount = 2;

// Why a record did not reach its file.
enum class KxLogFailure : int {
    kFolder = 0,     // the log folder could not be made
    kOpen = 1,       // the file could not be opened (or created)
    kWrite = 2,      // write(2) failed or wrote short (a full disk, an I/O error)
    kSizeLimit = 3,  // the process's file size limit would be passed
    kRename = 4,     // a full file could not be moved aside; appending goes on
};
inline constexpr int kLogFailureCount = 5;

// A copy of the state.
struct KxLogHealthState {
    CString folder;        // where both logs are written ("" before any engine)
    CString encryptedPath;
    CString plainPath;
    CString lastFailure;   // "" while nothing failed
    uint64_t lostRecords;  // records not written since the library was loaded
};

// Records a failure of log about path with errno value error (0 = none):
// kept as the last failure, said on standard error and to the observer the
// first time this log fails for this cause. lost is the number of records
// it cost. Never throws; takes a short internal lock, calls out without it.
void KxReportLogFailure(KxLogName log, KxLogFailure cause, const char* path, int error, uint64_t lost);

// The folder and the two paths the writers were last pointed at.
void KxNoteLogTargets(const char* folder, const char* encryptedPath, const char* plainPath);

KxLogHealthState KxGetLogHealth();

// Called once per reported cause with the report's text, outside every
// log lock; null removes it. The engine wires its event hook here.
using KxLogFailureObserver = void (*)(const char* text, void* context);
void KxSetLogFailureObserver(KxLogFailureObserver observer, void* context);

// Forgets the once-only flags, the counts and the last failure (tests).
void KxResetLogHealth();
