/*
 * Gives the plain log and the cipher log their paths for an engine, then passes the resulting
 * targets to KxNoteLogTargets; a throw at any step ends the set-up quietly.
 */
#include "logging/LogSetup.h"

#include <atomic>

#include "logging/EncryptedLog.h"
#include "logging/LogHealth.h"
#include "logging/LogPaths.h"
#include "logging/PlainLog.h"

namespace {
constexpr int kPlainSizeLimit = 512000;
std::atomic<bool> g_setUp{false};
}  // namespace

bool KxEngineLogsSetUp() { return g_setUp.load(); }

void KxInitEngineLogs() {
    try {
        // Set before any work, so it reads true even when a later step throws.
        g_setUp.store(true);
        CString basePath = BuildLogBasePath();
        CPlainLog::Global().Init(basePath + ".txt", kPlainSizeLimit, 0);
        basePath = BuildLogBasePath();
        CCipherLog::Global().Init(basePath + ".mrs", 0);
        KxNoteLogTargets(KxLogFolder(), basePath + ".mrs", CPlainLog::Global().GetPath());
    } catch (...) {
        // Logging set-up never stops an engine from being built.
    }
}
