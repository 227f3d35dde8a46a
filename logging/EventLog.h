#pragma once

// Logging an event: the line goes to the plain log when g_logFlag is set,
// then always to the encrypted log. Both writers stamp it with the time.
void KxLogEvent(const char* text);

// As KxLogEvent, with a different text for the plain log.
void KxLogEventSplit(const char* plainText, const char* cipherText);
