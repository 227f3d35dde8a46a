#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the connections write to the logs. Secrets never reach a log: every
// request and reply text goes through MaskSecrets first.

// Received text is logged cut to this many characters (it is queued whole).
constexpr size_t kTrafficLogLimit = 2972;

// Logs a connection event (plain log when g_logFlag is set, then the
// encrypted log).
void LogNetEvent(const char* text);

// As LogNetEvent, with a different text for the plain log.
void LogNetEventSplit(const char* plainText, const char* cipherText);

// printf-style LogNetEvent.
void LogNetEventFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs received text: masked, then cut to kTrafficLogLimit. Masking comes
// first so that a cut can never leave part of a secret in the clear.
void LogTraffic(std::string_view text);

class IConnectionOwner;

// The receive thread's forms of the three above: the line goes to owner's
// log, or to the process-wide logs as above when owner is null.
void LogNetEventSplitTo(IConnectionOwner* owner, const char* plainText, const char* cipherText);
void LogNetEventFormatTo(IConnectionOwner* owner, const char* format, ...) __attribute__((format(printf, 2, 3)));
// sender: the key (SocketInfo::engine) of the engine whose sent secrets are
// masked too, wherever they stand in the text (see CSentSecrets).
void LogTrafficTo(IConnectionOwner* owner, const void* sender, std::string_view text);

// Remembers the secret values of a request text the engine keyed by sender is
// about to send (see CSentSecrets), so that echoes of them are masked too.
// Call it before the text goes out: an echo may come back at once.
void RememberSentSecrets(const void* sender, std::string_view text);

// Logs a request text the engine keyed by sender sends, masked as
// LogTrafficTo masks (nothing is built while the logs are off).
void LogSentText(const void* sender, std::string_view text);

// RememberSentSecrets, then the masked copy of text as LogSentText logs it,
// calling then(context) once the line has its place in the logs (see
// KxLogEventThen); returns after both. The text is looked through once for
// both, and only for its secrets while the logs are off.
void LogSentTextThen(const void* sender, std::string_view text, void (*then)(void* context), void* context);

// As LogNetEvent, calling then(context) once the line has its place in the
// logs and before it is written (see KxLogEventThen); returns after both.
void LogNetEventThen(const char* text, void (*then)(void* context), void* context);

// As LogTrafficTo, calling queue(context) once the record has its place in
// the log and before it is written: the item queued there follows its
// record, and the blocking call it wakes never waits for the write.
void LogTrafficThenTo(IConnectionOwner* owner, const void* sender, std::string_view text, void (*queue)(void* context),
                      void* context);

// The log copy of a request or reply with its secrets replaced by "***":
//  1. the value after the first "|21|" (the password), wherever it stands
//     between two bars;
//  2. when the text holds "password|" (a password change), likewise the
//     value after the first "|25|" (the new password);
//  3. likewise the value after the first "|510|".
// A tag whose value has no closing bar is left as it is.
std::string MaskSecrets(std::string_view text);

// As MaskSecrets, stopping after the message that reaches limit characters
// of output: what a cut to limit keeps is masked exactly as in the whole.
std::string MaskSecrets(std::string_view text, size_t limit);

// As MaskSecrets(text, limit), and then each of the sent values is replaced
// by "***" too wherever it stands whole: as a field between bars, a value
// after "=", or a word of free text (bounded by spaces or punctuation). A
// copy inside a longer field ("1250" in the price "12500" or "1250.5") is
// not a secret's echo and stays.
std::string MaskSecrets(std::string_view text, size_t limit, const std::vector<std::string>& sent);

// Calls use with each value the rules of MaskSecrets would hide in text,
// message by message (empty values are skipped).
void KxForEachSecret(std::string_view text, const std::function<void(std::string_view)>& use);
