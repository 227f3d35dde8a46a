#include "logging/EventLog.h"

#include <atomic>

#include "logging/EncryptedLog.h"
#include "logging/LogSwitch.h"
#include "logging/PlainLog.h"

namespace {
std::atomic<bool> g_eventLogging{true};
}  // namespace

void KxSetEventLogging(bool on) { g_eventLogging.store(on); }

bool KxEventLoggingOn() { return g_eventLogging.load(std::memory_order_relaxed); }

// The plain copy first, then the encrypted one; each writer takes its own
// lock, so two threads' lines may appear in different orders in the two files.
void KxLogEventSplit(const char* plainText, const char* cipherText) {
    if (!g_eventLogging.load(std::memory_order_relaxed)) return;
    if (g_logFlag.load() != 0) CPlainLog::Global().WriteLine(plainText);
    CCipherLog::Global().Write(cipherText);
}

void KxLogEvent(const char* text) { KxLogEventSplit(text, text); }

void KxLogEventSplitThen(const char* plainText, const char* cipherText, void (*then)(void* context), void* context) {
    if (!g_eventLogging.load(std::memory_order_relaxed)) {
        then(context);
        return;
    }
    CLogAppender::Pending plain, cipher;
    const bool toPlain = g_logFlag.load() != 0;
    if (toPlain) CPlainLog::Global().QueueLine(plainText, plain);
    CCipherLog::Global().Queue(cipherText, cipher);
    then(context);
    if (toPlain) CPlainLog::Global().Commit(plain);
    CCipherLog::Global().Commit(cipher);
}

void KxLogEventThen(const char* text, void (*then)(void* context), void* context) {
    KxLogEventSplitThen(text, text, then, context);
}
