#pragma once

#include <string>

// How a call to the servers ended. Every failure keeps what caused it, and
// one function (Message) turns it into the words a user reads.
enum class OutcomeKind {
    kAnswered,     // the reply came (possibly "nothing to report", see nothing)
    kRejected,     // the server refused an order or calculation: code and text
    kServerError,  // the server answered with an error: code, the request kind in text
    kNoAnswer,     // nothing came back in time
    kRefused,      // refused here before any request: text names the value and why
    kOffline,      // not connected: text gives the connection states
    kStopped,      // the engine is not running
    kPartial,      // part of a paged list came, not its last page: text says how much
};

// What a call is about, for the words of a missing answer.
enum class OutcomeSubject { kQuery, kOrder, kSession };

struct Outcome {
    Outcome() = default;
    // The old two-part form: ok with what to show, or a failure in words.
    Outcome(bool succeeded, std::string text, std::string tables = "");
    static Outcome Failed(std::string why) { return Outcome(false, std::move(why)); }
    // A failure of the given kind; what is made by Message.
    static Outcome Of(OutcomeKind kind, std::string code, std::string text,
                      OutcomeSubject subject = OutcomeSubject::kQuery);
    // An answer that said there is nothing to report.
    static Outcome Nothing();

    bool ok = true;
    OutcomeKind kind = OutcomeKind::kAnswered;
    bool nothing = false;  // answered: the server had nothing to report
    std::string code;      // the server's code (rejected, server error)
    std::string text;      // the server's text, the refused value, the connection states
    std::string what;      // "" when ok, else why not, in words
    std::string shown;     // what the call has to show beneath its outcome (tables), "" for nothing
};

// The words for a failed outcome (no prefix): the one place results become messages.
std::string Message(OutcomeKind kind, const std::string& code, const std::string& text, OutcomeSubject subject);
