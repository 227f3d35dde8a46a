#pragma once

// Logging an event: the line goes to the plain log when g_logFlag is set,
// then always to the encrypted log. Both writers stamp it with the time.
void KxLogEvent(const char* text);

// As KxLogEvent, with a different text for the plain log.
void KxLogEventSplit(const char* plainText, const char* cipherText);

// As KxLogEvent, with then(context) called once the line has its place in
// both logs but before it is written: what then makes visible (a received
// item) comes after the line in the logs, and nobody waits for the write
// behind it. Returns after the write.
void KxLogEventThen(const char* text, void (*then)(void* context), void* context);
// As KxLogEventThen, with a different text for the plain log.
void KxLogEventSplitThen(const char* plainText, const char* cipherText, void (*then)(void* context), void* context);

// Whether events reach the logs at all: on at load and in every engine.
// Benchmarks switch it off to measure what the logs cost.
void KxSetEventLogging(bool on);
// Whether events reach the logs now: callers skip building a line nobody keeps.
bool KxEventLoggingOn();
