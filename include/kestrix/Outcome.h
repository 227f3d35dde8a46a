#pragma once

/**
 * @file Outcome.h
 * @brief What became of a blocking call: the outcome record filled by
 * CKestrix::DoBlockActionOutcome, and the reasons an engine refuses an action
 * before anything is sent.
 *
 * Plain C: fixed-size character arrays and ints only, so a C program (or a
 * wrapper in another language) can hold the record by value. Every text is
 * NUL-terminated and cut to its array when longer.
 */

#include "kestrix/Export.h"

/** The ways a blocking call ends. */
typedef enum KxOutcomeKind {
    /** The reply the action waits for arrived and was copied back. */
    KX_OUTCOME_ANSWERED = 0,
    /** The server rejected the order (a rejected-order image): code and text hold its tags 39 and 25. */
    KX_OUTCOME_REJECTED = 1,
    /** The server answered with an error reply: code and text hold its error code and text.
        Code "130" means the server had nothing to send (an empty list). */
    KX_OUTCOME_SERVER_ERROR = 2,
    /** The request went out but no answer came within the engine's time limit.
        An order may still be working on the server: read the book before sending it again. */
    KX_OUTCOME_NO_ANSWER = 3,
    /** Nothing was sent: the action was refused (see refusal and text). */
    KX_OUTCOME_REFUSED = 4,
    /** Nothing was sent: the SSM or the ITS connection is not online, or the connections were
        closed by StopNet or CloseSSMsock (their status may still read online until the next Login). */
    KX_OUTCOME_OFFLINE = 5,
    /** The engine was stopped while the call waited, or its stop flag (StopNet, CloseSSMsock)
        stayed set through a quiet 3.5 s. The request may have reached the server. */
    KX_OUTCOME_STOPPED = 6,
    /** A paged query (positions, fills, history, beginning-of-day) got part of its reply but not
        its last page within the time limit: text says how many rows came ("3 of 5 rows", or
        "3 rows, the last page missing" for positions, whose total comes with the last page).
        The family's copy holds an incomplete list (rows below rowCount); query again. */
    KX_OUTCOME_PARTIAL = 7
} KxOutcomeKind;

/** Why an action was refused before sending. */
typedef enum KxRefusalReason {
    /** Not refused. */
    KX_REFUSAL_NONE = 0,
    /** The type code has no request (0, 14 to 17, 23, 32 to 99, above 102). */
    KX_REFUSAL_UNKNOWN_TYPE = 1,
    /** The object is not of the library class its type code names. */
    KX_REFUSAL_WRONG_CLASS = 2,
    /** A field the request needs is empty, or a choice field names no request
        (e.g. a login without user or password, a custom query of kind 3). */
    KX_REFUSAL_MISSING_VALUE = 3,
    /** A value holds a character the request line cannot carry ("|", CR or LF; in a
        condition also "," and ";"), or a condition value is not one the request offers. */
    KX_REFUSAL_UNSAFE_VALUE = 4,
    /** The engine is not started (no worker to apply a reply), or it is being destroyed. */
    KX_REFUSAL_NOT_STARTED = 5,
    /** The engine ran out of memory or met another internal failure. */
    KX_REFUSAL_INTERNAL = 6,
    /** Another blocking call on this engine held its turn for the whole time limit
        (DoBlockActionOutcome calls on one engine take turns). */
    KX_REFUSAL_BUSY = 7,
    /** The connection holds as many unsent bytes as it may (the server has stopped reading what
        was sent before): the whole line was dropped. Try again once the server reads again. */
    KX_REFUSAL_SEND_QUEUE_FULL = 8
} KxRefusalReason;

/** Size of the code array of KxOutcome, with its NUL. */
#define KX_OUTCOME_CODE_SIZE 32
/** Size of the text array of KxOutcome, with its NUL. */
#define KX_OUTCOME_TEXT_SIZE 256
/** Size of one order number of KxOutcome, with its NUL. */
#define KX_OUTCOME_ORDER_SIZE 32
/** Most order numbers one call can answer with (an OAO group has three legs). */
#define KX_OUTCOME_MAX_ORDERS 3

/** The outcome of one blocking call. */
typedef struct KxOutcome {
    /** One of KxOutcomeKind. */
    int kind;
    /** One of KxRefusalReason; KX_REFUSAL_NONE unless kind is KX_OUTCOME_REFUSED. */
    int refusal;
    /** Rejection or error code as the server sent it; "" for the other kinds. */
    char code[KX_OUTCOME_CODE_SIZE];
    /** Rejection or error text as the server sent it; for a refusal, the reason in words; else "". */
    char text[KX_OUTCOME_TEXT_SIZE];
    /** How many order numbers follow, 0 to 3: one per leg of a new order (add, stop, TTS, OCO, OAO)
        whose image came, also when the call then ended otherwise (a later leg rejected, no answer
        for the rest); 1 for an answered change or cancel; 0 for every other action. */
    int orderCount;
    /** The order numbers: of a new order's images, leg by leg in order of arrival; of a change or
        cancel, the order's own number. */
    char orderNo[KX_OUTCOME_MAX_ORDERS][KX_OUTCOME_ORDER_SIZE];
    /** Milliseconds the call took, sending and waiting included. */
    int elapsedMs;
} KxOutcome;

#ifdef __cplusplus
extern "C" {
#endif

/** The name of an outcome kind ("answered", "rejected", "server error", "no answer",
    "refused", "offline", "stopped", "partial"); "unknown" for any other value. Never null; any thread. */
KESTRIX_API const char* KxOutcomeKindText(int kind);

/** The reason of a refusal in words, as the log line and KxOutcome::text give it;
    "unknown reason" for any other value. Never null; any thread. */
KESTRIX_API const char* KxRefusalText(int reason);

#ifdef __cplusplus
}
#endif
