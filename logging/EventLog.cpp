#include "logging/EventLog.h"

#include "logging/EncryptedLog.h"
#include "logging/LogSwitch.h"
#include "logging/PlainLog.h"

// The plain copy first, then the encrypted one; each writer takes its own
// lock, so two threads' lines may appear in different orders in the two files.
void KxLogEventSplit(const char* plainText, const char* cipherText) {
    if (g_logFlag.load() != 0) CPlainLog::Global().WriteLine(plainText);
    CCipherLog::Global().Write(cipherText);
}

void KxLogEvent(const char* text) { KxLogEventSplit(text, text); }
