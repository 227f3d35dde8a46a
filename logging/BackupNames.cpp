/*
 * Builds the names for rotated log files from a log path, the clock's local time and tick count,
 * and an attempt number. Nothing here looks at the disk: the caller passes a higher attempt when a
 * name is taken.
 */
#include "logging/BackupNames.h"

#include <unistd.h>

#include "platform/FileSystem.h"

namespace {

// "", "_PID" or "_PID_TRY".
CString Uniquifier(int attempt) {
    // Stays empty for attempt 0; with process id 4711, attempt 1 gives "_4711" and attempt 2
    // "_4711_2".
    CString suffix;
    if (attempt == 1) suffix.Format("_%d", static_cast<int>(::getpid()));
    if (attempt > 1) suffix.Format("_%d_%d", static_cast<int>(::getpid()), attempt);
    return suffix;
}

}  // namespace

CString KxEncryptedBackupName(const CString& path, const KxLogClock& clock, int attempt) {
    KxLocalTime now = clock.localTime();
    CString name;
    name.Format("%s_%02d%02d_%u%s.bak", path.GetString(), now.hour, now.minute, clock.tickCount(),
                Uniquifier(attempt).GetString());
    return name;
}

CString KxPlainBackupName(const CString& path, const KxLogClock& clock, int attempt) {
    KxLocalTime now = clock.localTime();
    CString drive, folder, base, extension, name;
    KxSplitPath(path, drive, folder, base, extension);
    // The parts are joined without separators, so the folder must keep its trailing slash and the
    // extension its dot.
    name.Format("%s%s%s_%d%02d%02d_%02d%02d_%u%s%s.bak", drive.GetString(), folder.GetString(), base.GetString(),
                now.year, now.month, now.day, now.hour, now.minute, clock.tickCount(),
                Uniquifier(attempt).GetString(), extension.GetString());
    return name;
}
