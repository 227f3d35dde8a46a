/*
 * Asks the engine for its log state and prints the last failure unless the answer is 1.
 */
#include "tools/cli/LogWarning.h"

#include "kestrix/Kestrix.h"

bool WarnIfLoggingFails(FILE* err) {
    CKestrixLogState state;
    if (CKestrix::GetLogState(state) == 1) return false;
    std::fprintf(err, "kestrix-cli: warning: logging fails (%s); set KESTRIX_LOG_DIR to a folder you can write\n",
                 state.lastFailure.GetString());
    return true;
}
