#include "transport/TrafficLog.h"

#include <cstdarg>
#include <cstdio>

#include "logging/EventLog.h"
#include "transport/ConnectionOwner.h"

namespace {

// The secret-bearing tags, in masking order; a tag with a guard is masked
// only when the text holds the guard.
struct SecretTag {
    std::string_view tag;
    std::string_view guard;
};
constexpr SecretTag kSecretTags[] = {
    {"|21|", {}},
    {"|25|", "password|"},
    {"|510|", {}},
};

constexpr std::string_view kMask = "***";

// Replaces every "|value|" in text by "|***|". A closing bar may open the
// next occurrence, so back-to-back copies are all masked.
std::string ReplaceBarred(std::string_view text, std::string_view value) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    size_t at = text.find('|');
    while (at != std::string_view::npos) {
        size_t close = at + 1 + value.size();
        if (close < text.size() && text[close] == '|' && text.substr(at + 1, value.size()) == value) {
            out.append(text.substr(from, at + 1 - from));
            out.append(kMask);
            from = close;
            at = close;
        } else {
            at = text.find('|', at + 1);
        }
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

void LogNetEventSplitTo(IConnectionOwner* owner, const char* plainText, const char* cipherText) {
    if (owner != nullptr) {
        owner->Log(plainText, cipherText);
    } else {
        KxLogEventSplit(plainText, cipherText);
    }
}

void LogNetEvent(const char* text) { LogNetEventSplitTo(nullptr, text, text); }

void LogNetEventSplit(const char* plainText, const char* cipherText) {
    LogNetEventSplitTo(nullptr, plainText, cipherText);
}

namespace {

void LogNetEventFormatV(IConnectionOwner* owner, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    LogNetEventSplitTo(owner, line, line);
}

}  // namespace

void LogNetEventFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogNetEventFormatV(nullptr, format, args);
    va_end(args);
}

void LogNetEventFormatTo(IConnectionOwner* owner, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogNetEventFormatV(owner, format, args);
    va_end(args);
}

namespace {

// Only what the cut keeps is masked: a 64 KiB receive costs the receive
// thread no more than the 2972 characters that reach the log.
std::string TrafficCopy(std::string_view text) {
    std::string copy = MaskSecrets(text, kTrafficLogLimit);
    if (copy.size() > kTrafficLogLimit) copy.resize(kTrafficLogLimit);
    return copy;
}

}  // namespace

void LogTrafficTo(IConnectionOwner* owner, std::string_view text) {
    std::string copy = TrafficCopy(text);
    LogNetEventSplitTo(owner, copy.c_str(), copy.c_str());
}

void LogNetEventThen(const char* text, void (*then)(void* context), void* context) {
    KxLogEventThen(text, then, context);
}

void LogTrafficThenTo(IConnectionOwner* owner, std::string_view text, void (*queue)(void* context), void* context) {
    std::string copy = TrafficCopy(text);
    if (owner != nullptr) {
        owner->LogThen(copy.c_str(), copy.c_str(), queue, context);
    } else {
        KxLogEventSplitThen(copy.c_str(), copy.c_str(), queue, context);
    }
}

void LogTraffic(std::string_view text) { LogTrafficTo(nullptr, text); }

namespace {

// The masking rules for one message.
std::string MaskMessage(std::string_view text) {
    std::string masked(text);
    for (const SecretTag& secret : kSecretTags) {
        if (!secret.guard.empty() && masked.find(secret.guard) == std::string::npos) continue;
        size_t tag = masked.find(secret.tag);
        if (tag == std::string::npos) continue;
        size_t start = tag + secret.tag.size();
        size_t end = masked.find('|', start);
        if (end == std::string::npos || end == start) continue;  // unclosed, or nothing to hide
        std::string value = masked.substr(start, end - start);
        masked = ReplaceBarred(masked, value);
    }
    return masked;
}

}  // namespace

// A received item may hold several messages (a password reply behind an
// error, say): each is masked on its own, so the secret of the second is not
// left in the clear because the first carried another value for the tag.
std::string MaskSecrets(std::string_view text) { return MaskSecrets(text, std::string_view::npos); }

std::string MaskSecrets(std::string_view text, size_t limit) {
    std::string masked;
    masked.reserve(text.size() < limit ? text.size() : limit);
    for (size_t start = 0; start < text.size() && masked.size() < limit;) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        masked += MaskMessage(text.substr(start, end - start));
        start = end;
    }
    return masked;
}
