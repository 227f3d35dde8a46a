#include "transport/TrafficLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "logging/EventLog.h"
#include "transport/SentSecrets.h"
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
std::string TrafficCopy(const void* sender, std::string_view text) {
    std::string copy = MaskSecrets(text, kTrafficLogLimit, *KxSentSecrets().Shared(sender));
    if (copy.size() > kTrafficLogLimit) copy.resize(kTrafficLogLimit);
    return copy;
}

}  // namespace

void LogTrafficTo(IConnectionOwner* owner, const void* sender, std::string_view text) {
    std::string copy = TrafficCopy(sender, text);
    LogNetEventSplitTo(owner, copy.c_str(), copy.c_str());
}

void LogNetEventThen(const char* text, void (*then)(void* context), void* context) {
    KxLogEventThen(text, then, context);
}

void LogTrafficThenTo(IConnectionOwner* owner, const void* sender, std::string_view text, void (*queue)(void* context), void* context) {
    std::string copy = TrafficCopy(sender, text);
    if (owner != nullptr) {
        owner->LogThen(copy.c_str(), copy.c_str(), queue, context);
    } else {
        KxLogEventSplitThen(copy.c_str(), copy.c_str(), queue, context);
    }
}

void LogTraffic(std::string_view text) { LogTrafficTo(nullptr, nullptr, text); }

void RememberSentSecrets(const void* sender, std::string_view text) { KxSentSecrets().Remember(sender, text); }

void LogSentText(const void* sender, std::string_view text) {
    LogNetEvent(MaskSecrets(text, std::string_view::npos, *KxSentSecrets().Shared(sender)).c_str());
}

namespace {

// The value a secret tag names in text, or "" (absent, unclosed or empty).
std::string_view SecretValue(std::string_view text, const SecretTag& secret) {
    if (!secret.guard.empty() && text.find(secret.guard) == std::string_view::npos) return {};
    const size_t tag = text.find(secret.tag);
    if (tag == std::string_view::npos) return {};
    const size_t start = tag + secret.tag.size();
    const size_t end = text.find('|', start);
    if (end == std::string_view::npos) return {};
    return text.substr(start, end - start);
}

// The masking rules for one message.
std::string MaskMessage(std::string_view text) {
    std::string masked(text);
    for (const SecretTag& secret : kSecretTags) {
        const std::string value(SecretValue(masked, secret));
        if (!value.empty()) masked = ReplaceBarred(masked, value);
    }
    return masked;
}

// Every occurrence of value in text becomes the mask. Built anew in one pass:
// replacing in place would move the tail once per occurrence.
void ReplaceEverywhere(std::string& text, std::string_view value) {
    size_t at = text.find(value);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (; at != std::string::npos; at = text.find(value, from)) {
        out.append(text, from, at - from);
        out.append(kMask);
        from = at + value.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// The messages of text (each with its "\n"), in order, until use returns false.
template <class Use>
void ForEachMessage(std::string_view text, Use&& use) {
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (!use(text.substr(start, end - start))) return;
        start = end;
    }
}

}  // namespace

// A received item may hold several messages (a password reply behind an
// error, say): each is masked on its own, so the secret of the second is not
// left in the clear because the first carried another value for the tag.
std::string MaskSecrets(std::string_view text) { return MaskSecrets(text, std::string_view::npos); }

std::string MaskSecrets(std::string_view text, size_t limit) {
    std::string masked;
    masked.reserve(text.size() < limit ? text.size() : limit);
    ForEachMessage(text, [&](std::string_view message) {
        masked += MaskMessage(message);
        return masked.size() < limit;
    });
    return masked;
}

std::string MaskSecrets(std::string_view text, size_t limit, const std::vector<std::string>& sent) {
    std::string masked = MaskSecrets(text, limit);
    for (const std::string& value : sent)
        if (!value.empty()) ReplaceEverywhere(masked, value);
    return masked;
}

void KxForEachSecret(std::string_view text, const std::function<void(std::string_view)>& use) {
    ForEachMessage(text, [&](std::string_view message) {
        for (const SecretTag& secret : kSecretTags) {
            const std::string_view value = SecretValue(message, secret);
            if (!value.empty()) use(value);
        }
        return true;
    });
}
