/*
 * Lets the host choose the log folder and read the logs' state, with exceptions turned into 0.
 */
#include "kestrix/Kestrix.h"
#include "logging/LogHealth.h"
#include "logging/LogPaths.h"
#include "logging/LogSetup.h"

int CKestrix::SetLogFolder(const char* folder) {
    try {
        KxSetLogFolder(folder);
        // Logs already set up are initialised again for the new folder; otherwise that is left to
        // a later set-up.
        if (KxEngineLogsSetUp()) KxInitEngineLogs();
        return 1;
    } catch (...) {
        return 0;
    }
}

int CKestrix::GetLogState(CKestrixLogState& out) {
    try {
        KxLogHealthState state = KxGetLogHealth();
        out.folder = state.folder;
        out.encryptedPath = state.encryptedPath;
        out.plainPath = state.plainPath;
        out.lastFailure = state.lastFailure;
        out.lostRecords = state.lostRecords;
        // Gives 1 only with no failure noted and no record lost.
        return state.lastFailure.IsEmpty() && state.lostRecords == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
