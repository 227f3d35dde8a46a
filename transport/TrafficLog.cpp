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
    std::string copy = MaskSecrets(text, kTrafficLogLimit, KxSentSecrets().Current(sender));
    if (copy.size() > kTrafficLogLimit) copy.resize(kTrafficLogLimit);
    return copy;
}

// Whether a line for owner (the process-wide logs when null) would be kept.
bool Kept(IConnectionOwner* owner) { return owner != nullptr ? owner->Logging() : KxEventLoggingOn(); }

}  // namespace

void LogTrafficTo(IConnectionOwner* owner, const void* sender, std::string_view text) {
    if (!Kept(owner)) return;
    std::string copy = TrafficCopy(sender, text);
    LogNetEventSplitTo(owner, copy.c_str(), copy.c_str());
}

void LogNetEventThen(const char* text, void (*then)(void* context), void* context) {
    KxLogEventThen(text, then, context);
}

void LogTrafficThenTo(IConnectionOwner* owner, const void* sender, std::string_view text, void (*queue)(void* context), void* context) {
    if (!Kept(owner)) {
        queue(context);
        return;
    }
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
    if (!KxEventLoggingOn()) return;
    LogNetEvent(MaskSecrets(text, std::string_view::npos, KxSentSecrets().Current(sender)).c_str());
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

// The masking rules for one message, appended to out. Each tag's value is
// looked up in the message as masked so far; found, when given, gets the
// values the same tags name in the message as sent (what KxForEachSecret
// finds), taken in the same pass: they differ only once a value was masked.
void MaskMessage(std::string_view message, std::string& out, std::vector<std::string_view>* found) {
    std::string masked;
    bool changed = false;
    for (const SecretTag& secret : kSecretTags) {
        const std::string_view sent = SecretValue(message, secret);
        if (found != nullptr && !sent.empty()) found->push_back(sent);
        const std::string_view value = changed ? SecretValue(masked, secret) : sent;
        if (value.empty()) continue;
        std::string next = ReplaceBarred(changed ? std::string_view(masked) : message, value);
        masked = std::move(next);
        changed = true;
    }
    if (changed) {
        out += masked;
    } else {
        out.append(message);
    }
}

// The characters that may stand on either side of a sent value for it to be
// masked: field bars, "=" before a value, spaces and line ends, and the
// punctuation free text puts around a word. A digit, letter, "." or "-"
// next to it means the value is part of something else (a price, a date, an
// order number) and stays as it is.
constexpr std::string_view kValueBounds = "|= \t\r\n,;:!?&\"'()[]<>";

bool IsBound(char c) { return kValueBounds.find(c) != std::string_view::npos; }

// Every copy of value in text that stands as a whole field, a whole value
// after "=" or a whole word becomes the mask; copies back to back count as
// one run, masked copy by copy when the run stands whole. Built anew in one
// pass: replacing in place would move the tail once per copy.
void ReplaceWhole(std::string& text, std::string_view value) {
    size_t at = text.find(value);
    if (at == std::string::npos) return;
    std::string out;
    size_t from = 0;
    for (; at != std::string::npos; at = text.find(value, at + 1)) {
        if (at > 0 && !IsBound(text[at - 1])) continue;
        size_t end = at + value.size();
        size_t copies = 1;
        while (text.compare(end, value.size(), value) == 0) {
            end += value.size();
            ++copies;
        }
        if (end < text.size() && !IsBound(text[end])) continue;
        if (out.empty()) out.reserve(text.size());
        out.append(text, from, at - from);
        for (size_t i = 0; i < copies; ++i) out.append(kMask);
        from = end;
        at = end - 1;
    }
    if (from == 0) return;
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

// MaskSecrets(text, limit) into out, noting the values as MaskMessage does.
void MaskInto(std::string_view text, size_t limit, std::string& out, std::vector<std::string_view>* found) {
    out.reserve(text.size() < limit ? text.size() : limit);
    ForEachMessage(text, [&](std::string_view message) {
        MaskMessage(message, out, found);
        return out.size() < limit;
    });
}

void MaskSent(std::string& masked, const std::vector<std::string>& sent) {
    for (const std::string& value : sent)
        if (!value.empty()) ReplaceWhole(masked, value);
}

}  // namespace

// A received item may hold several messages (a password reply behind an
// error, say): each is masked on its own, so the secret of the second is not
// left in the clear because the first carried another value for the tag.
std::string MaskSecrets(std::string_view text) { return MaskSecrets(text, std::string_view::npos); }

std::string MaskSecrets(std::string_view text, size_t limit) {
    std::string masked;
    MaskInto(text, limit, masked, nullptr);
    return masked;
}

std::string MaskSecrets(std::string_view text, size_t limit, const std::vector<std::string>& sent) {
    std::string masked = MaskSecrets(text, limit);
    MaskSent(masked, sent);
    return masked;
}

void LogSentTextThen(const void* sender, std::string_view text, void (*then)(void* context), void* context) {
    std::vector<std::string_view> found;
    std::string masked;
    bool logging = KxEventLoggingOn();
    try {
        if (logging) {
            MaskInto(text, std::string_view::npos, masked, &found);
        } else {
            KxForEachSecret(text, [&](std::string_view value) { found.push_back(value); });
        }
    } catch (...) {
        // Out of memory: the text is still sent; the log gets no copy of it
        // rather than one that might not be masked.
        found.clear();
        logging = false;
    }
    KxSentSecrets().RememberValues(sender, found);
    if (!logging) {
        then(context);
        return;
    }
    MaskSent(masked, KxSentSecrets().Current(sender));
    KxLogEventThen(masked.c_str(), then, context);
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
