#pragma once

// What an engine tells its host as it happens, and how it reconnects on its
// own. Both are opt-in per engine: an engine with no hook and no reconnect
// policy behaves exactly as one built before these existed.
//
// The types are plain C so a C interface can hand them on as they are.

#ifdef __cplusplus
extern "C" {
#endif

// What an event is about.
enum KxEventKind {
    // After an applied item, one event per kind of data it changed.
    kKxEventOrders = 1,      // the order book (an order image, a rejected order)
    kKxEventPositions = 2,   // positions
    kKxEventFills = 3,       // fills (trades)
    kKxEventAccount = 4,     // the account summary, image or currencies
    kKxEventSession = 5,     // a session reply (SSM or ITS)
    kKxEventError = 6,       // an error reply; GetErrorCode tells which
    kKxEventHistory = 7,     // order history
    kKxEventBodData = 8,     // beginning-of-day data
    kKxEventKickOut = 9,     // the server ended the session: the user logged in elsewhere
    kKxEventOther = 10,      // another reply (update, password, custom query, calculation)

    // Connections and reconnecting.
    kKxEventConnection = 20,      // a connection changed state: connection, state, reason
    kKxEventReconnecting = 21,    // a login attempt is due in delayMs: attempt (1 = first)
    kKxEventReconciled = 22,      // logged in again and every reload query answered: count live orders
                                  // (status 0, 1, 2); text "reconciled, N live orders, M unconfirmed"
                                  // (GetUnconfirmedOrder lists the M). Once per drop
    kKxEventUnknownUntilReconciled = 23,  // count requests had no answer when the connection dropped
    kKxEventReconnectStopped = 24,        // no more attempts: reason tells why (kicked out, attempts
                                          // used, no credentials)

    // Reported by other parts of the library.
    kKxEventLogFailure = 30,       // a log loses records; text names the log, its file and the cause. Once
                                   // per log and cause in the process, to every engine with a hook; a hook
                                   // set later hears the latest failure once when first set
    kKxEventStoreCapReached = 31,  // a store table reached its limit; text tells which. Once each time it is reached.
                                   // Again after the last page of a paged reply the row cap cut: count tells how
                                   // many rows were dropped (the reply counts as complete, GetStoreState).
                                   // Also before kKxEventReconciled when the reload found finished orders the
                                   // book had no room for: count tells how many, and the book lacks them
    // The server is not taking what is sent on connection: a send was refused
    // (its unsent bytes reached the bound) or none went out for a while; count
    // is the unsent byte count. Once per stall. A stall that lasts ends in
    // kKxEventConnection, offline.
    kKxEventSendStalled = 32,
    // A server sent a message longer than the engine reads as one (plain mode:
    // 1 MiB without its CR LF) on connection: its first count bytes were taken
    // as they are, cut. A login waiting on SSM for its answer ends at once.
    kKxEventMessageTooLong = 33,
};

// Why a connection changed state (KxEvent::reason).
enum KxEventReason {
    kKxReasonNone = 0,            // connecting, online
    kKxReasonClosedByServer = 1,  // the server closed the connection
    kKxReasonReset = 2,           // reset, or a receive or send failed
    kKxReasonCipherFailure = 3,   // the cipher session failed (handshake, certificate, damaged frame)
    kKxReasonStopped = 4,         // closed on the host's request (Stop, StopNet, CloseSSMsock, a new Login)
    kKxReasonConnectFailed = 5,   // a connect or login attempt failed
    kKxReasonKickedOut = 6,       // reconnecting stopped: the user logged in elsewhere
    kKxReasonPolicyOff = 7,       // reconnecting stopped: the host turned the policy off or stopped the engine
    kKxReasonAttemptsUsed = 8,    // reconnecting stopped: maxAttempts attempts failed
    kKxReasonNoCredentials = 9,   // reconnecting stopped: no login succeeded since the policy was set
};

/// One event. Fields that do not apply to a kind are 0 (text: "").
struct KxEvent {
    int kind;        ///< KxEventKind
    int connection;  ///< 1 SSM, 2 ITS, 3 curr (kKxEventConnection, kKxEventSendStalled, kKxEventMessageTooLong)
    int state;       ///< 1 connecting, 2 online, 3 offline, as GetSSMStatu and GetITSStatu
    int reason;      ///< KxEventReason
    int count;       ///< kKxEventReconciled, kKxEventUnknownUntilReconciled; unsent bytes (kKxEventSendStalled);
                     ///< the bytes taken of a message cut (kKxEventMessageTooLong);
                     ///< orders left out of the book (kKxEventStoreCapReached after a reload), rows left out
                     ///< of a paged reply (kKxEventStoreCapReached after its last page)
    int attempt;     ///< kKxEventReconnecting
    int delayMs;     ///< kKxEventReconnecting
    const char* text;  ///< never null; valid only during the call
};

/// The host's hook: event is valid only during the call.
typedef void (*KxEventHook)(const struct KxEvent* event, void* context);

/// How an engine reconnects after SSM or ITS dropped. The wait before attempt
/// n is initialBackoffMs * 2^(n-1), at most maxBackoffMs, less a random part of
/// up to jitterPercent of it.
struct KxReconnectPolicy {
    int enabled;           ///< 0: never reconnect (the default)
    int initialBackoffMs;  ///< wait before the first attempt (at least 1)
    int maxBackoffMs;      ///< longest wait
    int jitterPercent;     ///< 0..100
    int maxAttempts;       ///< 0: no limit
    const char* account;   ///< the account whose orders, positions and fills are reloaded; copied
};

#ifdef __cplusplus
}
#endif
