/*
 * Turns the way a server call ended into one value, and turns failures into the words a user
 * reads. Cause words the failure alone, then Message puts what it was about in front. The
 * factories fill what once, at construction, so callers print it without knowing the kind.
 */
#include "tools/cli/Outcome.h"

// Members are initialised in declaration order and text is declared before what, so words is
// copied into text before it is moved away. Swapping the two declarations would leave text empty
// on failures.
Outcome::Outcome(bool succeeded, std::string words, std::string tables)
    : ok(succeeded),
      kind(succeeded ? OutcomeKind::kAnswered : OutcomeKind::kRefused),
      text(succeeded ? "" : words),
      what(std::move(words)),
      shown(std::move(tables)) {}

Outcome Outcome::Of(OutcomeKind kind, std::string code, std::string text, OutcomeSubject subject) {
    Outcome outcome;
    outcome.ok = kind == OutcomeKind::kAnswered;
    outcome.kind = kind;
    // Built while code and text still hold their values; the two moves below empty them.
    outcome.what = outcome.ok ? "" : Message(kind, code, text, subject);
    outcome.code = std::move(code);
    outcome.text = std::move(text);
    return outcome;
}

Outcome Outcome::Nothing() {
    Outcome outcome;
    outcome.nothing = true;
    return outcome;
}

namespace {

std::string Cause(OutcomeKind kind, const std::string& code, const std::string& text, OutcomeSubject subject) {
    switch (kind) {
        case OutcomeKind::kAnswered:
            return "";
        case OutcomeKind::kRejected:
            return "rejected: error " + code + (text.empty() ? "" : ": " + text);
        case OutcomeKind::kServerError:
            return "server error " + code + (text.empty() ? "" : " (" + text + ")");
        case OutcomeKind::kNoAnswer:
            if (subject == OutcomeSubject::kOrder) return "no answer yet: the order may be working: see `orders`";
            if (subject == OutcomeSubject::kSession) return "no answer yet from the session server";
            return "no answer yet: nothing shown (an earlier answer would be out of date)";
        case OutcomeKind::kRefused:
            return text;
        case OutcomeKind::kOffline:
            return "not connected: " + text;
        case OutcomeKind::kStopped:
            return "the engine is stopped";
        case OutcomeKind::kPartial:
            return "incomplete: " + text + " came within the time limit: nothing shown, query again";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return text;
}

}  // namespace

// A session failure with kServerError, code 7 and no text reads "login failed: server error 7";
// with kRejected it reads "login rejected: error 7". Query failures get no prefix.
std::string Message(OutcomeKind kind, const std::string& code, const std::string& text, OutcomeSubject subject) {
    // What the failure is about comes first: "order rejected: ...", "login failed: ...".
    const std::string words = Cause(kind, code, text, subject);
    switch (subject) {
        case OutcomeSubject::kOrder:
            return kind == OutcomeKind::kRejected ? "order " + words : words;
        case OutcomeSubject::kSession:
            return kind == OutcomeKind::kRejected ? "login " + words : "login failed: " + words;
        case OutcomeSubject::kQuery:
            break;
    }
    return words;
}
