/*
 * Keeps one process-wide record of log trouble behind a single mutex. A report builds its text
 * first, updates the state under the lock, then speaks on standard error and to the observer with
 * the lock released. Repeats of a cause still replace the last failure and add to the lost count,
 * but stay silent.
 */
#include "logging/LogHealth.h"

#include "logging/LogFile.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Indexed by the value of KxLogName, and the table below by KxLogFailure, so their order must
// follow the enums.
constexpr const char* kLogNames[kLogNameCount] = {"encrypted log", "plain log"};
constexpr const char* kFailureTexts[kLogFailureCount] = {
    "cannot make the log folder for",
    "cannot open",
    "cannot write to",
    "the process's file size limit stops writes to",
    "cannot move aside the full file",
};

struct Health {
    std::mutex lock;  // guards every field below; never held while calling out
    CString folder;
    CString encryptedPath;
    CString plainPath;
    CString lastFailure;
    uint64_t lostRecords = 0;
    bool said[kLogNameCount][kLogFailureCount] = {};
    KxLogFailureObserver observer = nullptr;
    void* observerContext = nullptr;
};

// Built on the first call, so a report made while other statics are still being constructed finds
// it ready.
Health& State() {
    static Health health;
    return health;
}

}  // namespace

void KxReportLogFailure(KxLogName log, KxLogFailure cause, const char* path, int error, uint64_t lost) {
    try {
        const int l = static_cast<int>(log);
        const int c = static_cast<int>(cause);
        char text[1024];
        // A longer text is cut at 1023 characters and still terminated.
        std::snprintf(text, sizeof text, "kestrix: %s: %s %s%s%s%s", kLogNames[l], kFailureTexts[c],
                      path != nullptr ? path : "", error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "",
                      cause == KxLogFailure::kRename ? "" : "; records are lost until it works again");
        Health& h = State();
        bool first;
        KxLogFailureObserver observer;
        void* context;
        {
            std::lock_guard<std::mutex> guard(h.lock);
            h.lastFailure = text;
            h.lostRecords += lost;
            first = !h.said[l][c];
            h.said[l][c] = true;
            // Copied out because std::mutex is not recursive: an observer that asks for the health
            // would deadlock if called under the lock.
            observer = h.observer;
            context = h.observerContext;
        }
        if (!first) return;
        KxSayOnStandardError(text);
        if (observer != nullptr) observer(text, context);
    } catch (...) {
        // Reporting a lost record never costs the caller more than the record.
    }
}

void KxNoteLogTargets(const char* folder, const char* encryptedPath, const char* plainPath) {
    Health& h = State();
    std::lock_guard<std::mutex> guard(h.lock);
    h.folder = folder != nullptr ? folder : "";
    h.encryptedPath = encryptedPath != nullptr ? encryptedPath : "";
    h.plainPath = plainPath != nullptr ? plainPath : "";
}

KxLogHealthState KxGetLogHealth() {
    Health& h = State();
    std::lock_guard<std::mutex> guard(h.lock);
    return KxLogHealthState{h.folder, h.encryptedPath, h.plainPath, h.lastFailure, h.lostRecords};
}

void KxSetLogFailureObserver(KxLogFailureObserver observer, void* context) {
    Health& h = State();
    std::lock_guard<std::mutex> guard(h.lock);
    h.observer = observer;
    h.observerContext = context;
}

// The targets and the observer stay set; with the flags cleared, a cause already said is said
// again.
void KxResetLogHealth() {
    Health& h = State();
    std::lock_guard<std::mutex> guard(h.lock);
    h.lastFailure.Empty();
    h.lostRecords = 0;
    std::memset(h.said, 0, sizeof h.said);
}
