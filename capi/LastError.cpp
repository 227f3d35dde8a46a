/*
 * Keeps a failure text for each thread and turns result and outcome numbers into words. KxCFail
 * fills the thread's buffer, then logs it, and hands the result code back so a caller can record
 * and return in one statement. Success does not clear the buffer, so the text is meaningful only
 * after a call that reported failure.
 */
#include "capi/LastError.h"

#include <cstdio>

#include "kestrix/CString.h"
#include "logging/EventLog.h"

namespace {

constexpr size_t kReasonSize = 512;

// One per thread, written only by that thread; fixed so that recording a
// failure never allocates.
thread_local char t_lastError[kReasonSize] = "";

struct ResultName {
    int result;
    const char* name;
};

constexpr ResultName kResultNames[] = {
    {KX_OK, "ok"},
    {KX_E_ARGUMENT, "bad argument"},
    {KX_E_UNKNOWN, "unknown name"},
    {KX_E_BAD_VALUE, "bad value"},
    {KX_E_REFUSED, "refused"},
    {KX_E_OFFLINE, "offline"},
    {KX_E_STOPPED, "stopped"},
    {KX_E_NO_MEMORY, "out of memory"},
    {KX_E_FAILED, "failed"},
    {KX_E_BAD_HANDLE, "bad handle"},
};

// Indexed by the outcome number itself, so the order matters: 0 gives "answered" and 7 gives
// "partial".
constexpr const char* kOutcomeNames[] = {"answered",  "rejected", "server error", "no answer",
                                         "refused",   "offline",  "stopped",      "partial"};

}  // namespace

int KxCFail(int result, const char* reason) { return KxCFail(result, reason, nullptr); }

int KxCFail(int result, const char* reason, const char* detail) {
    // snprintf cuts a long reason at 511 characters and still ends it with a zero.
    if (detail != nullptr)
        std::snprintf(t_lastError, sizeof t_lastError, "%s '%s'", reason, detail);
    else
        std::snprintf(t_lastError, sizeof t_lastError, "%s", reason);
    // KxCGuard is noexcept and calls this from its handlers, so an exception leaving here would
    // end the process.
    try {
        KxLogEvent(CString("C interface: ") + t_lastError);
    } catch (...) {
        // The reason stays readable even when the log line could not be made.
    }
    return result;
}

extern "C" {

// Points at the thread's own buffer, which the next failure on this thread overwrites.
KX_C_API const char* KX_CALL kx_last_error(void) { return t_lastError; }

KX_C_API const char* KX_CALL kx_result_name(int result) {
    for (const ResultName& entry : kResultNames)
        if (entry.result == result) return entry.name;
    return "unknown result";
}

KX_C_API const char* KX_CALL kx_outcome_name(int outcome) {
    constexpr int count = static_cast<int>(sizeof kOutcomeNames / sizeof kOutcomeNames[0]);
    return outcome >= 0 && outcome < count ? kOutcomeNames[outcome] : "unknown outcome";
}

}  // extern "C"
