#include "logging/LogSetup.h"

#include "logging/EncryptedLog.h"
#include "logging/LogPaths.h"
#include "logging/PlainLog.h"

namespace {
constexpr int kPlainSizeLimit = 512000;
}  // namespace

void KxInitEngineLogs() {
    try {
        CString basePath = BuildLogBasePath();
        CPlainLog::Global().Init(basePath + ".txt", kPlainSizeLimit, 0);
        basePath = BuildLogBasePath();
        CCipherLog::Global().Init(basePath + ".mrs", 0);
    } catch (...) {
        // Logging set-up never stops an engine from being built.
    }
}
