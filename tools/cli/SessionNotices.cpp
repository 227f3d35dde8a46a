/*
 * Sorts engine events into drops, ends of reconnecting and the rest, and words those a user should
 * see. IsDrop decides for both StartsReconnect and SessionNotice, so the notice and the reconnect
 * state agree on what a drop is.
 */
#include "tools/cli/SessionNotices.h"

namespace {

struct ReasonText {
    int reason;
    const char* words;
};

constexpr ReasonText kReasons[] = {
    {kKxReasonClosedByServer, "closed by the server"},
    {kKxReasonReset, "reset"},
    {kKxReasonCipherFailure, "cipher failure"},
    {kKxReasonStopped, "stopped"},
    {kKxReasonConnectFailed, "connect failed"},
    {kKxReasonKickedOut, "the user logged in elsewhere"},
    {kKxReasonPolicyOff, "reconnecting turned off"},
    {kKxReasonAttemptsUsed, "every attempt failed"},
    {kKxReasonNoCredentials, "no login to repeat"},
};

// Kind, connection, state and reason must all match. The same event with kKxReasonStopped is no
// drop, so no reconnect is announced for it.
bool IsDrop(const KxEvent& event) {
    const bool session = event.connection == 1 || event.connection == 2;
    const bool lost = event.reason == kKxReasonClosedByServer || event.reason == kKxReasonReset ||
                      event.reason == kKxReasonCipherFailure;
    return event.kind == kKxEventConnection && session && event.state == 3 && lost;
}

}  // namespace

bool StartsReconnect(const KxEvent& event) { return IsDrop(event); }

bool EndsReconnect(const KxEvent& event) {
    return event.kind == kKxEventReconciled || event.kind == kKxEventReconnectStopped;
}

// The result points at a string literal, so it stays valid and is not freed. A reason missing from
// the table still gets words, never null.
const char* ReasonWords(int reason) {
    for (const ReasonText& entry : kReasons) {
        if (entry.reason == reason) return entry.words;
    }
    return "unknown reason";
}

std::string SessionNotice(const KxEvent& event, int unconfirmed) {
    if (IsDrop(event)) return std::string("connection lost (") + ReasonWords(event.reason) + "), reconnecting";
    if (event.kind == kKxEventReconciled) {
        // With count 4 and unconfirmed 1 the line ends "4 live orders, 1 unconfirmed (see `orders
        // unconfirmed`)"; with 0 it stops after "live orders".
        std::string line = "reconnected: book reconciled, " + std::to_string(event.count) + " live orders";
        if (unconfirmed > 0) line += ", " + std::to_string(unconfirmed) + " unconfirmed (see `orders unconfirmed`)";
        return line;
    }
    if (event.kind == kKxEventReconnectStopped) return std::string("not reconnecting: ") + ReasonWords(event.reason);
    if (event.kind == kKxEventUnknownUntilReconciled)
        return std::to_string(event.count) + " request(s) unanswered at the drop: see the book once reconciled";
    return "";
}
