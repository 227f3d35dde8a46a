#ifndef KESTRIX_KESTRIX_C_H
#define KESTRIX_KESTRIX_C_H

/**
 * @file kestrix_c.h
 * @brief The C interface of libkestrix: C types only, C linkage, one calling
 * convention, usable from any compiler and from any language with a C foreign
 * function interface.
 *
 * Everything is reached through opaque handles the library allocates and
 * frees: an engine (::kx_engine), an action (::kx_action) and a snapshot
 * (::kx_snapshot). No call lets an exception out, and nothing the library
 * returns has to be freed with the caller's own allocator.
 *
 * Failures: calls return a ::kx_result (::KX_OK is 0, failures are negative)
 * or a null handle, and kx_last_error() gives the reason of the last failure
 * on the calling thread. Blocking calls return a ::kx_outcome instead, with
 * the details in a ::kx_call_info.
 *
 * Threads: every call is made on a host thread. One engine may be used from
 * several threads at once; an action or a snapshot belongs to one thread at a
 * time.
 *
 * Handles used after they were freed: an engine is looked up among the live
 * ones, so a destroyed engine (or any pointer kx_engine_create() did not
 * return) is refused with ::KX_E_BAD_HANDLE (by the blocking calls as
 * ::KX_REFUSED), and a second kx_engine_destroy() is ignored, until a later
 * kx_engine_create() happens to return the same address. An action or a snapshot
 * carries a mark its free clears: one used after kx_action_free() or
 * kx_snapshot_free() is refused the same way while its memory is not yet
 * reused, and a second free is ignored; once that memory is reused the
 * behaviour is undefined, as with any freed memory. A pointer to something
 * else passed as an action or a snapshot is undefined.
 */

#include <stddef.h>
#include <stdint.h>

/**
 * @def KX_CALL
 * @brief The calling convention of every call: __cdecl on Windows, the platform's own elsewhere.
 * @def KX_C_API
 * @brief Marks a call exported by libkestrix (on Windows: empty for programs
 * that link the library's objects directly and define KESTRIX_STATIC).
 */
#if defined(_WIN32)
#define KX_CALL __cdecl
#if defined(KESTRIX_BUILDING_LIBRARY)
#define KX_C_API __declspec(dllexport)
#elif defined(KESTRIX_STATIC)
#define KX_C_API
#else
#define KX_C_API __declspec(dllimport)
#endif
#else
#define KX_CALL
#if defined(__GNUC__)
#define KX_C_API __attribute__((visibility("default")))
#else
#define KX_C_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** @brief One trading engine: one account's set of server connections. */
typedef struct kx_engine kx_engine;
/** @brief One request: a type and its named fields. */
typedef struct kx_action kx_action;
/** @brief A copy of one record family, valid until kx_snapshot_free(). */
typedef struct kx_snapshot kx_snapshot;

/** @brief Result codes of the calls that are not blocking calls. */
typedef enum kx_result {
    KX_OK = 0,              /**< done */
    KX_E_ARGUMENT = -1,     /**< a null handle or pointer, or a value out of range */
    KX_E_UNKNOWN = -2,      /**< no such action type, field, family or column */
    KX_E_BAD_VALUE = -3,    /**< a value the request line cannot carry, or not a number */
    KX_E_REFUSED = -4,      /**< the engine made no request from the action's fields */
    KX_E_OFFLINE = -5,      /**< the SSM or ITS server (or curr, when needed) is not online */
    KX_E_STOPPED = -6,      /**< the engine is not started */
    KX_E_NO_MEMORY = -7,    /**< an allocation failed */
    KX_E_FAILED = -8,       /**< the engine could not do it (kx_last_error() says why) */
    KX_E_BAD_HANDLE = -9    /**< not a live handle: already freed or destroyed, or never made by this library */
} kx_result;

/** @brief How a blocking call ended. */
typedef enum kx_outcome {
    KX_ANSWERED = 0,      /**< the reply the request asks for came */
    KX_REJECTED = 1,      /**< the server rejected the order: code and text in ::kx_call_info */
    KX_SERVER_ERROR = 2,  /**< the server answered with an error: code and text in ::kx_call_info */
    KX_NO_ANSWER = 3,     /**< the request went out and no answer came within the time limit */
    KX_REFUSED = 4,       /**< nothing was sent: the ::kx_refusal and its words are in ::kx_call_info and kx_last_error() */
    KX_OFFLINE = 5,       /**< nothing was sent: SSM or ITS is not online */
    KX_STOPPED = 6,       /**< the engine is not started (refusal ::KX_REASON_NOT_STARTED), or was stopped during the wait */
    KX_PARTIAL = 7        /**< a paged query (positions, fills, history, beginning-of-day) got some pages but not its
                               last within the time limit: kx_call_info::text says how many rows ("3 of 5 rows");
                               the family's snapshot is incomplete */
} kx_outcome;

/** @brief Why nothing was sent (kx_call_info::refusal); see kx_refusal_name(). */
typedef enum kx_refusal {
    KX_REASON_NONE = 0,          /**< not refused */
    KX_REASON_UNKNOWN_TYPE = 1,  /**< the type has no request */
    KX_REASON_WRONG_CLASS = 2,   /**< the action is not of the kind its type names */
    KX_REASON_MISSING_VALUE = 3, /**< a field the request needs is empty, or a choice names no request */
    KX_REASON_UNSAFE_VALUE = 4,  /**< a value holds a character the request line cannot carry */
    KX_REASON_NOT_STARTED = 5,   /**< the engine is not started, or is being destroyed */
    KX_REASON_INTERNAL = 6,      /**< out of memory, or another internal failure */
    KX_REASON_BUSY = 7,          /**< another blocking call on the engine held its turn for the whole time limit, or the call came from inside the event hook */
    KX_REASON_SEND_QUEUE_FULL = 8 /**< the connection holds as many unsent bytes as it may: nothing went out; try again once the server reads again */
} kx_refusal;

/** @brief Sizes of the text fields of ::kx_call_info, terminator included. */
enum {
    KX_CODE_SIZE = 32,     /**< kx_call_info::code */
    KX_TEXT_SIZE = 512,    /**< kx_call_info::text */
    KX_ORDER_NO_SIZE = 32, /**< each of kx_call_info::orders */
    KX_MAX_ORDERS = 3      /**< order numbers kx_call_info holds (an OAO chain has three legs) */
};

/**
 * @brief The details of a blocking call's outcome.
 *
 * The caller sets @c size to sizeof(kx_call_info) before the call; the
 * library writes only the whole fields that fit in that size (a field the
 * size cuts is left as it was), so a program built
 * against an older, shorter layout keeps working (@c refusal and
 * @c elapsed_ms came later: a host that sets the older size does not get
 * them). The struct grows at its end only: a host built against a later,
 * longer layout gets this library's fields and the rest is left as it was.
 * Texts are always zero-terminated and cut to their array.
 */
typedef struct kx_call_info {
    uint32_t size;                 /**< set by the caller: sizeof(kx_call_info) */
    int32_t outcome;               /**< the ::kx_outcome the call returned */
    char code[KX_CODE_SIZE];       /**< the server's error code (::KX_REJECTED, ::KX_SERVER_ERROR) */
    char text[KX_TEXT_SIZE];       /**< the server's error text, or why nothing was sent */
    int32_t order_count;           /**< order numbers below (see kx_engine_call()) */
    char orders[KX_MAX_ORDERS][KX_ORDER_NO_SIZE]; /**< those order numbers */
    int32_t refusal;               /**< the ::kx_refusal when nothing was sent for that reason, else ::KX_REASON_NONE */
    int32_t elapsed_ms;            /**< milliseconds the call took, sending and waiting included */
} kx_call_info;

/** @brief Longest value, in bytes, a field of an action takes. */
#define KX_MAX_VALUE_LENGTH 4096

/** @brief Send modes of kx_engine_start(). */
typedef enum kx_mode {
    KX_MODE_PLAIN = 0,  /**< text travels as it is */
    KX_MODE_CIPHER = 1  /**< every connection runs the session cipher (see kx_cipher_trust_pem()) */
} kx_mode;

/** @brief The three servers of an engine. */
typedef enum kx_server {
    KX_SERVER_SSM = 1,  /**< sessions */
    KX_SERVER_ITS = 2,  /**< orders and queries */
    KX_SERVER_CURR = 3  /**< quotes (optional) */
} kx_server;

/** @brief Connection states kx_engine_server_status() reports. */
typedef enum kx_connection {
    KX_CONNECTING = 1,  /**< connecting */
    KX_ONLINE = 2,      /**< online */
    KX_DISCONNECTED = 3 /**< offline */
} kx_connection;

/** @brief Request types; the numbers are the engine's action type codes. */
typedef enum kx_action_type {
    KX_ACTION_LOGIN = 1,               /**< user_id, password, tag115; results session_id, result_user_id */
    KX_ACTION_VERIFY = 2,              /**< session_id, user_id; result done */
    KX_ACTION_ITS_VERIFY = 3,          /**< session_id, user_id; result done */
    KX_ACTION_LOGOUT = 4,              /**< session_id, user_id */
    KX_ACTION_CHECK_PASSWORD = 5,      /**< user_id, password, tag157 */
    KX_ACTION_CHANGE_PASSWORD = 6,     /**< user_id, password, new_password, tag157; result done */
    KX_ACTION_QUERY_ACCOUNT = 7,       /**< account */
    KX_ACTION_QUERY_POSITION = 8,      /**< account */
    KX_ACTION_QUERY_HISTORY = 9,       /**< account, tag4 */
    KX_ACTION_CUSTOM_QUERY = 10,       /**< query_kind (1 margin ratio, 2 account information), contract, account */
    KX_ACTION_QUERY_SUB_ORDER = 11,    /**< account */
    KX_ACTION_QUERY_TRADE = 12,        /**< account */
    KX_ACTION_QUERY_MONEY_VOUCHER = 13,/**< account */
    KX_ACTION_CALC_ORDER = 18,         /**< contract, price, quantity, account, side, tag510 */
    KX_ACTION_ADD_ORDER = 19,          /**< contract, price, quantity, account, side, order_type, tag510, tag191, with_490 */
    KX_ACTION_ADD_ORDER_41 = 20,       /**< as ::KX_ACTION_ADD_ORDER and tag41 */
    KX_ACTION_CANCEL_ORDER = 21,       /**< order_no, tag510 */
    KX_ACTION_CHANGE_ORDER = 22,       /**< order_no, price, quantity, tag41, tag510 */
    KX_ACTION_ADD_TTS_ORDER = 24,      /**< contract, price, quantity, account, side, tag510, act_date, act_time, end_date, end_time */
    KX_ACTION_ADD_STOP_ORDER = 25,     /**< contract, price, quantity, account, side, tag510, stop_dir, act_price, toler, trail, step */
    KX_ACTION_ADD_OAO_ORDER = 26,      /**< leg1_..leg3_ contract, price, quantity, side; account, tag510 */
    KX_ACTION_ADD_OCO_ORDER = 27,      /**< contract, price, quantity, account, side, tag510, act_price, stop_dir, toler */
    KX_ACTION_ADD_OAO_STOP_ORDER = 28, /**< contract, price, quantity, account, side, tag510, toler1, step, toler3 */
    KX_ACTION_ADD_STOP_ORDER_2 = 29,   /**< as ::KX_ACTION_ADD_STOP_ORDER and exe_price */
    KX_ACTION_BOD_DATA = 30,           /**< no fields */
    KX_ACTION_PLAIN_QUERY_ACCOUNT = 31,/**< account */
    KX_ACTION_DDS_OPEN = 100,          /**< handle */
    KX_ACTION_PING = 101,              /**< no fields */
    KX_ACTION_ITS_VERIFY_SESSION = 102 /**< session_id, user_id */
} kx_action_type;

/** @brief Record families a snapshot copies. */
typedef enum kx_family {
    KX_ORDERS = 1,            /**< the order book */
    KX_WORKING_ORDERS = 2,    /**< status 1 or 2 (the legacy rule: no waiting order; see KX_LIVE_ORDERS) */
    KX_FINISHED_ORDERS = 3,   /**< orders whose status is not 1 (the legacy rule: also partly filled and
                                   waiting orders; see KX_DONE_ORDERS) */
    KX_POSITIONS = 4,         /**< open positions of the last complete reply */
    KX_FILLS = 5,             /**< fills */
    KX_HISTORY = 6,           /**< finished orders of the history query */
    KX_BOD_POSITIONS = 7,     /**< beginning-of-day positions */
    KX_ACCOUNT = 8,           /**< the account summary: one row */
    KX_CURRENCIES = 9,        /**< one row per currency of the account */
    KX_SESSION = 10,          /**< the session: one row */
    KX_SESSION_ORDER_TYPES = 11, /**< the order types the session reply named: key, value */
    KX_ERRORS = 12,           /**< the last server error: one row (code, type) */
    KX_REJECTED_ORDER = 13,   /**< the last rejected order: one row */
    KX_RATIOS = 14,           /**< margin ratios: contract, ratio */
    KX_CALCULATION = 15,      /**< the last order calculation's answer: one row */
    KX_SUMMARY_WORKING = 16,  /**< per-contract positions with working orders */
    KX_SUMMARY_FILLS = 17,    /**< per-contract positions from fills */
    KX_LOG_STATE = 18,        /**< where the process's logs go and what was lost: one row */
    KX_LIVE_ORDERS = 19,      /**< live orders: waiting (0), working (1), partly filled (2) */
    KX_DONE_ORDERS = 20,      /**< done orders: filled (3), cancelled (4), expired (5), rejected (6) */
    KX_UNCONFIRMED_ORDERS = 21, /**< live orders the last reload could not confirm (CKestrix::GetUnconfirmedOrder) */
    KX_POSITION_UPDATES = 22   /**< the server's pushed position after each account's and contract's latest fill
                                    (CKestrix::GetPositionUpdate); its counter moves with every applied item */
} kx_family;

/**
 * @brief What kx_engine_login() needs. Set @c size to sizeof(kx_login).
 *
 * curr_host may be null or "" (with curr_port 0) for no curr server.
 *
 * The struct grows at its end only. The library takes any size from the
 * first layout's (up to and including @c password) up: the fields a host's
 * size covers are read, a field a later header adds takes its default when
 * the host's size ends before it, and the bytes past the library's own
 * layout are not read. A smaller size is refused (::KX_REFUSED,
 * ::KX_REASON_WRONG_CLASS).
 */
typedef struct kx_login {
    uint32_t size;         /**< sizeof(kx_login) */
    const char* ssm_host;  /**< SSM server name or address */
    int32_t ssm_port;      /**< SSM server port */
    const char* its_host;  /**< ITS server name or address */
    int32_t its_port;      /**< ITS server port */
    const char* curr_host; /**< curr server, or null/"" for none */
    int32_t curr_port;     /**< curr server port, 0 for none */
    const char* user;      /**< user identifier */
    const char* password;  /**< password; not kept by the C layer */
} kx_login;

/**
 * @brief What an event is about (kx_event::kind).
 *
 * The numbers are the engine's own event kinds and are handed on as they
 * are: a later library may report a kind this header does not name yet
 * (the C interface passes any kind through unchanged), so a hook ignores a
 * kind it does not know.
 */
typedef enum kx_event_kind {
    KX_EVENT_ORDERS = 1,        /**< the order book changed (an order image, a rejected order) */
    KX_EVENT_POSITIONS = 2,     /**< positions */
    KX_EVENT_FILLS = 3,         /**< fills */
    KX_EVENT_ACCOUNT = 4,       /**< the account summary, image or currencies */
    KX_EVENT_SESSION = 5,       /**< a session reply (SSM or ITS) */
    KX_EVENT_ERROR = 6,         /**< an error reply: the ::KX_ERRORS snapshot tells which */
    KX_EVENT_HISTORY = 7,       /**< order history */
    KX_EVENT_BOD_DATA = 8,      /**< beginning-of-day data */
    KX_EVENT_KICK_OUT = 9,      /**< the server ended the session: the user logged in elsewhere */
    KX_EVENT_OTHER = 10,        /**< another reply (update, password, custom query, calculation) */
    KX_EVENT_CONNECTION = 20,   /**< a connection changed state: connection, state, reason */
    KX_EVENT_RECONNECTING = 21, /**< a login attempt is due in delay_ms: attempt (1 = first) */
    KX_EVENT_RECONCILED = 22,   /**< logged in again and the book reloaded: count working orders */
    KX_EVENT_UNKNOWN_UNTIL_RECONCILED = 23, /**< count requests had no answer when the connection dropped */
    KX_EVENT_RECONNECT_STOPPED = 24,        /**< no more attempts: reason tells why */
    KX_EVENT_LOG_FAILURE = 30,       /**< a log line could not be written; text tells which log */
    KX_EVENT_STORE_CAP_REACHED = 31, /**< a store table reached its limit; text tells which; after the last
                                          page of a paged reply it cut, count is the rows dropped */
    KX_EVENT_SEND_STALLED = 32,      /**< sends to connection stalled (queue full, or nothing went out for a
                                          while): count is the unsent byte count; once per stall */
    KX_EVENT_MESSAGE_TOO_LONG = 33   /**< connection's server sent a message longer than the engine reads as
                                          one (1 MiB in plain mode): count is the bytes taken, cut; a login
                                          waiting for its answer ends at once */
} kx_event_kind;

/** @brief Why a connection changed state, or why reconnecting stopped (kx_event::reason). */
typedef enum kx_event_reason {
    KX_EVENT_REASON_NONE = 0,             /**< connecting, online */
    KX_EVENT_REASON_CLOSED_BY_SERVER = 1, /**< the server closed the connection */
    KX_EVENT_REASON_RESET = 2,            /**< reset, or a receive or send failed */
    KX_EVENT_REASON_CIPHER_FAILURE = 3,   /**< the cipher session failed */
    KX_EVENT_REASON_STOPPED = 4,          /**< closed on the host's request (stop, a new login) */
    KX_EVENT_REASON_CONNECT_FAILED = 5,   /**< a connect or login attempt failed */
    KX_EVENT_REASON_KICKED_OUT = 6,       /**< reconnecting stopped: the user logged in elsewhere */
    KX_EVENT_REASON_POLICY_OFF = 7,       /**< reconnecting stopped: the policy was turned off or the engine stopped */
    KX_EVENT_REASON_ATTEMPTS_USED = 8,    /**< reconnecting stopped: max_attempts attempts failed */
    KX_EVENT_REASON_NO_CREDENTIALS = 9    /**< reconnecting stopped: no login succeeded since the policy was set */
} kx_event_reason;

/**
 * @brief One event, valid only during the hook's call. Fields that do not
 * apply to a kind are 0 (text: "").
 *
 * @c size is sizeof(kx_event) of the library that filled it: fields a later
 * library adds come after @c text, and a host reads only those that lie
 * below @c size.
 */
typedef struct kx_event {
    uint32_t size;      /**< the bytes of this struct the library filled */
    int32_t kind;       /**< a ::kx_event_kind, or a kind this header does not name yet */
    int32_t connection; /**< the ::kx_server of a ::KX_EVENT_CONNECTION or ::KX_EVENT_SEND_STALLED */
    int32_t state;      /**< the ::kx_connection state the connection went into */
    int32_t reason;     /**< a ::kx_event_reason */
    int32_t count;      /**< ::KX_EVENT_RECONCILED, ::KX_EVENT_UNKNOWN_UNTIL_RECONCILED; unsent bytes
                             (::KX_EVENT_SEND_STALLED) */
    int32_t attempt;    /**< ::KX_EVENT_RECONNECTING */
    int32_t delay_ms;   /**< ::KX_EVENT_RECONNECTING */
    const char* text;   /**< never null */
} kx_event;

/**
 * @brief The host's event hook. It runs on one of the engine's own threads,
 * one event at a time; see kx_engine_set_event_hook().
 */
typedef void(KX_CALL* kx_event_hook)(const kx_event* event, void* context);

/**
 * @brief How an engine reconnects after SSM or ITS dropped; see
 * kx_engine_set_reconnect_policy(). Set @c size to sizeof(kx_reconnect_policy).
 *
 * The struct grows at its end only, as ::kx_login does: any size from the
 * first layout's (up to and including @c account) up is taken, a field a
 * later header adds takes its default when the host's size ends before it,
 * bytes past the library's layout are not read; a smaller size is
 * ::KX_E_ARGUMENT.
 *
 * The wait before attempt n is initial_backoff_ms * 2^(n-1), at most
 * max_backoff_ms, less a random part of up to jitter_percent of it.
 */
typedef struct kx_reconnect_policy {
    uint32_t size;              /**< sizeof(kx_reconnect_policy) */
    int32_t enabled;            /**< 0: never reconnect (the default); the other fields are then not read */
    int32_t initial_backoff_ms; /**< wait before the first attempt: 1 or more */
    int32_t max_backoff_ms;     /**< longest wait: from initial_backoff_ms to 600000 */
    int32_t jitter_percent;     /**< 0 to 100 */
    int32_t max_attempts;       /**< 0: no limit */
    const char* account;        /**< the account whose orders, positions and fills are reloaded; copied; required */
} kx_reconnect_policy;

/* ---- library ---- */

/** @brief The library's version, "MAJOR.MINOR.PATCH"; a static text. */
KX_C_API const char* KX_CALL kx_version(void);

/** @brief The library's version as MAJOR * 10000 + MINOR * 100 + PATCH. */
KX_C_API int KX_CALL kx_version_number(void);

/**
 * @brief Why the last failing call on this thread failed.
 * @return A text owned by the library, valid until the next failing call on
 * this thread; "" when no call failed yet.
 */
KX_C_API const char* KX_CALL kx_last_error(void);

/** @brief The name of a result code ("ok", "bad value", ...); a static text. */
KX_C_API const char* KX_CALL kx_result_name(int result);

/** @brief The name of an outcome ("answered", "no answer", ...); a static text. */
KX_C_API const char* KX_CALL kx_outcome_name(int outcome);

/** @brief The words of a ::kx_refusal, as kx_call_info::text gives them; "unknown reason" for any other value. */
KX_C_API const char* KX_CALL kx_refusal_name(int refusal);

/* ---- process-wide settings ---- */

/** @brief Switches the plain text log on (non-zero) or off (0), for every engine. */
KX_C_API int KX_CALL kx_set_log_flag(int on);

/**
 * @brief Sets the key of the encrypted log (1 to 56 bytes).
 * @return ::KX_OK, or ::KX_E_ARGUMENT when the key was not taken.
 */
KX_C_API int KX_CALL kx_set_log_key(const char* key, int length);

/**
 * @brief The folder both logs are written to, at once and for engines made later;
 * null or "" for the default. A folder that cannot be written is reported in
 * the ::KX_LOG_STATE snapshot and trading goes on.
 * @return ::KX_OK, or ::KX_E_FAILED when the setting could not be stored.
 */
KX_C_API int KX_CALL kx_set_log_folder(const char* folder);

/**
 * @brief Replaces the cipher mode's trust anchors with the certificates of a PEM text.
 * @return ::KX_OK, or ::KX_E_BAD_VALUE when it holds no usable certificate.
 */
KX_C_API int KX_CALL kx_cipher_trust_pem(const char* pem);

/** @brief As kx_cipher_trust_pem(), reading the PEM text from a file. */
KX_C_API int KX_CALL kx_cipher_trust_file(const char* path);

/** @brief The name every server certificate must carry; null or "" for no check. */
KX_C_API int KX_CALL kx_cipher_server_name(const char* name);

/* ---- engine ---- */

/** @brief A new engine, not started; null when it could not be made. */
KX_C_API kx_engine* KX_CALL kx_engine_create(void);

/**
 * @brief Stops the engine (connections and worker; no logout is sent) and frees it. Null is ignored.
 * An event hook may still see the connections close during this call; it is never called after it returns.
 * Calls other threads are making on the engine end first, as ::KX_STOPPED (or ::KX_E_STOPPED), and this
 * call waits for them to return; calls made once it began are refused the same way. From inside the
 * engine's own hook the engine is freed at once and its worker touches nothing of it after the hook
 * returns. A use of the handle after this call returns is refused as ::KX_E_BAD_HANDLE (see the file's
 * notes on handles), and so is a second destroy.
 */
KX_C_API void KX_CALL kx_engine_destroy(kx_engine* engine);

/**
 * @brief Starts the engine's worker in a send mode (::kx_mode).
 * @return ::KX_OK, ::KX_E_ARGUMENT or ::KX_E_FAILED.
 */
KX_C_API int KX_CALL kx_engine_start(kx_engine* engine, int mode);

/** @brief Closes the connections and stops the worker. @return ::KX_OK or ::KX_E_ARGUMENT. */
KX_C_API int KX_CALL kx_engine_stop(kx_engine* engine);

/**
 * @brief The time limit of blocking calls and of the login's wait for the servers.
 * @param engine the engine
 * @param milliseconds 1 or more; the default is 3500.
 */
KX_C_API int KX_CALL kx_engine_set_time_limit(kx_engine* engine, int milliseconds);

/** @brief The state of one server's connection (::kx_connection), or ::KX_E_ARGUMENT. */
KX_C_API int KX_CALL kx_engine_server_status(kx_engine* engine, int server);

/**
 * @brief Connects the servers and logs in; blocks until the answer or the time limit.
 * @param engine a started engine
 * @param login the servers and the user (its size field set; see ::kx_login)
 * @param info null, or details of the outcome (set its size first).
 * @return ::KX_ANSWERED on a session reply, ::KX_SERVER_ERROR on the server's
 * refusal (e.g. a wrong password), ::KX_OFFLINE when SSM or ITS could not be
 * reached or their cipher session failed (at once; the text says which),
 * ::KX_NO_ANSWER (also at once when the answer was longer than the engine reads
 * as one message: the text says so), ::KX_REFUSED on bad input, before anything connects (a
 * port outside 1-65535 as ::KX_REASON_UNSAFE_VALUE; a host, the user or the
 * password missing or empty as ::KX_REASON_MISSING_VALUE), ::KX_STOPPED when
 * not started.
 */
KX_C_API int KX_CALL kx_engine_login(kx_engine* engine, const kx_login* login, kx_call_info* info);

/**
 * @brief Sends the logout request for the current session; does not wait.
 * @return ::KX_OK, ::KX_E_REFUSED (no session), ::KX_E_STOPPED or ::KX_E_ARGUMENT.
 */
KX_C_API int KX_CALL kx_engine_logout(kx_engine* engine);

/**
 * @brief Sends an action and waits for its answer (see kx_engine_set_time_limit()).
 *
 * The outcome follows the replies applied after the request went out: the
 * reply kind the action's type is answered by, an error reply or a rejected
 * order. Results of session actions (session_id, done) are written into the
 * action. For a new order, @c info receives the number of each order the
 * request created, one per leg, as their images came (also when a later leg
 * was then rejected or not answered); for a change or a cancel, the order's
 * own number. A query whose reply comes in pages (positions, fills, history,
 * beginning-of-day) is answered once its last page is in; with some pages and
 * not the last by the time limit it ends as ::KX_PARTIAL, the text of info
 * saying how many rows came. Blocking calls on one engine take turns: a call that waits for
 * its turn through the whole time limit is refused as ::KX_REASON_BUSY. A new
 * order whose contract, side or quantity is empty (a ::KX_FIELD_REQUIRED
 * field) is refused as ::KX_REASON_MISSING_VALUE, naming the field, and
 * nothing is sent.
 * @param engine a started, logged-in engine
 * @param action the request; the host keeps it and frees it
 * @param info null, or details of the outcome (set its size first).
 * @return The ::kx_outcome.
 */
KX_C_API int KX_CALL kx_engine_call(kx_engine* engine, kx_action* action, kx_call_info* info);

/**
 * @brief Sends an action without waiting, after the same checks as kx_engine_call().
 * @return ::KX_OK when the request was handed to the connection,
 * ::KX_E_REFUSED, ::KX_E_OFFLINE, ::KX_E_STOPPED or ::KX_E_ARGUMENT.
 */
KX_C_API int KX_CALL kx_engine_send(kx_engine* engine, kx_action* action);

/**
 * @brief The change counter of a record family (::kx_family): it moves when
 * the family changes; 0 = unchanged since the last reset. ::KX_E_ARGUMENT or
 * ::KX_E_UNKNOWN on bad input.
 */
KX_C_API int KX_CALL kx_engine_counter(kx_engine* engine, int family);

/** @brief The count of received items dispatched so far (0 to 32000, then 0 again). */
KX_C_API int KX_CALL kx_engine_data_id(kx_engine* engine);

/* ---- events and reconnecting ---- */

/**
 * @brief Registers the engine's event hook (null: none, the default) and the
 * context handed back on every call.
 *
 * The hook is called on the engine's own threads, with no engine lock held:
 * after each applied server item, once per kind of data it changed; on every
 * state change of the SSM, ITS and curr connections; while reconnecting.
 * Inside the hook the host may take snapshots, read counters and send
 * (kx_engine_send()); a blocking call made from inside it (kx_engine_call(),
 * kx_engine_login(), kx_engine_start(), kx_engine_stop()) returns at once
 * with ::KX_REFUSED or a failure, and the hook must not destroy the engine.
 * Events wait while the hook runs, so it should return soon; the event and
 * its text are valid only during the call.
 *
 * Once this call returns, the hook it replaced is never called again (a call
 * under way is waited for), except when it is made from inside that hook.
 * Registered before kx_engine_login(), the hook sees the connections come up.
 * @return ::KX_OK or ::KX_E_ARGUMENT.
 */
KX_C_API int KX_CALL kx_engine_set_event_hook(kx_engine* engine, kx_event_hook hook, void* context);

/**
 * @brief Sets how the engine reconnects after SSM or ITS dropped. Set it
 * after kx_engine_start() and before kx_engine_login(); kx_engine_stop()
 * ends reconnecting, so set it again after the next start.
 *
 * While it is enabled the last user and password that logged in are kept in
 * memory (never logged) and, after a drop, the engine logs in again after
 * the back-off, then reloads the working orders, positions, account, history
 * and fills of @c account. The hook sees ::KX_EVENT_RECONNECTING before each
 * attempt and ::KX_EVENT_RECONCILED after. No order, change or cancel is
 * ever sent again: a blocking call waiting when the connection dropped ends
 * with ::KX_NO_ANSWER and the hook sees ::KX_EVENT_UNKNOWN_UNTIL_RECONCILED;
 * once reconciled, the book tells whether the order exists. A kick-out ends
 * reconnecting (::KX_EVENT_RECONNECT_STOPPED, ::KX_EVENT_REASON_KICKED_OUT).
 * Enabled 0 turns reconnecting off and forgets the credentials.
 * @return ::KX_OK; ::KX_E_ARGUMENT for a null engine or policy, or a size
 * below the first layout's; ::KX_E_BAD_VALUE for a value out of its
 * range or a missing or unsafe account (nothing changes); ::KX_E_FAILED.
 */
KX_C_API int KX_CALL kx_engine_set_reconnect_policy(kx_engine* engine, const kx_reconnect_policy* policy);

/**
 * @brief Keeps positions and fills current after fills (off by default).
 *
 * While it is on (@p on non-zero), each order image whose filled quantity
 * grew has the engine send the positions and the fills query of that
 * order's account (tag 501) from a thread of its own: the positions and
 * fills snapshots show the fill within a round trip, and the hook sees
 * ::KX_EVENT_POSITIONS and ::KX_EVENT_FILLS as the answers are applied.
 * One query of each kind is in flight at a time; fills seen meanwhile ask
 * for one more after its answer, however many they are. While a query is in
 * flight it holds the blocking calls' turn (a blocking call waits behind one
 * round trip). The setting lasts across kx_engine_stop() and
 * kx_engine_start(). Any thread, the hook included; never waits.
 * @return ::KX_OK, ::KX_E_ARGUMENT or ::KX_E_FAILED (no thread could be made;
 * it stays off).
 */
KX_C_API int KX_CALL kx_engine_set_live_refresh(kx_engine* engine, int on);

/* ---- actions ---- */

/** @brief A new action of a type (::kx_action_type) with empty fields; null for an unknown type. */
KX_C_API kx_action* KX_CALL kx_action_create(int type);

/** @brief Frees an action. Null is ignored. */
KX_C_API void KX_CALL kx_action_free(kx_action* action);

/** @brief The action's type, or ::KX_E_ARGUMENT. */
KX_C_API int KX_CALL kx_action_type_of(const kx_action* action);

/**
 * @brief Sets a field from text. A number field takes a whole decimal int.
 * @return ::KX_OK, ::KX_E_UNKNOWN (no such field for the type), ::KX_E_BAD_VALUE
 * (a "|", CR or LF, longer than ::KX_MAX_VALUE_LENGTH, or not a number), ::KX_E_ARGUMENT.
 */
KX_C_API int KX_CALL kx_action_set(kx_action* action, const char* field, const char* value);

/** @brief Sets a field from an int; a text field takes its decimal text. */
KX_C_API int KX_CALL kx_action_set_int(kx_action* action, const char* field, int value);

/**
 * @brief A field's value as text, results included ("error_code", "error_text"
 * and the result fields of session actions).
 * @return A text owned by the action, valid until the action is next changed,
 * called with or freed; null for an unknown field. Each field has its own
 * text: reading another field leaves a text already read as it was.
 */
KX_C_API const char* KX_CALL kx_action_get(kx_action* action, const char* field);

/** @brief How many fields an action type has (results included), or ::KX_E_UNKNOWN. */
KX_C_API int KX_CALL kx_action_field_count(int type);

/** @brief The name of field @p index of an action type; null when out of range. A static text. */
KX_C_API const char* KX_CALL kx_action_field_name(int type, int index);

/** @brief Whether field @p index of a type is a number (1), text (0), or unknown (::KX_E_UNKNOWN). */
KX_C_API int KX_CALL kx_action_field_is_number(int type, int index);

/** @brief What kx_action_field_flags() tells of a field. */
typedef enum kx_field_flag {
    KX_FIELD_NUMBER = 1,  /**< a whole number (else text) */
    KX_FIELD_RESULT = 2,  /**< written from the answer (error_code, error_text, session results), not sent */
    KX_FIELD_REQUIRED = 4 /**< a text that must not be empty: the call is refused as ::KX_REASON_MISSING_VALUE */
} kx_field_flag;

/** @brief The ::kx_field_flag bits of field @p index of a type, or ::KX_E_UNKNOWN. */
KX_C_API int KX_CALL kx_action_field_flags(int type, int index);

/* ---- snapshots ---- */

/** @brief What a snapshot column holds (kx_family_column_type()); every cell is read as text. */
typedef enum kx_column_type {
    KX_COLUMN_TEXT = 0,   /**< text as the server sent it */
    KX_COLUMN_NUMBER = 1, /**< a number the library computed, as the shortest text that reads back the same double */
    KX_COLUMN_COUNT = 2   /**< a whole number the library counted */
} kx_column_type;

/** @brief How many columns a record family (::kx_family) has, or ::KX_E_UNKNOWN. Needs no engine. */
KX_C_API int KX_CALL kx_family_column_count(int family);

/** @brief The name of column @p index of a family, as its snapshots name it; null when out of range. A static text. */
KX_C_API const char* KX_CALL kx_family_column_name(int family, int index);

/** @brief The ::kx_column_type of column @p index of a family, or ::KX_E_UNKNOWN. */
KX_C_API int KX_CALL kx_family_column_type(int family, int index);

/**
 * @brief Copies a record family (::kx_family) out of the engine's store,
 * under the family's lock.
 * @return A snapshot the caller frees with kx_snapshot_free(); null on failure.
 */
KX_C_API kx_snapshot* KX_CALL kx_engine_snapshot(kx_engine* engine, int family);

/** @brief Frees a snapshot and every text it gave. Null is ignored. */
KX_C_API void KX_CALL kx_snapshot_free(kx_snapshot* snapshot);

/** @brief The family's change counter when the copy was taken. */
KX_C_API int KX_CALL kx_snapshot_id(const kx_snapshot* snapshot);

/** @brief The number of rows, or ::KX_E_ARGUMENT. */
KX_C_API int KX_CALL kx_snapshot_rows(const kx_snapshot* snapshot);

/** @brief The number of columns, or ::KX_E_ARGUMENT. */
KX_C_API int KX_CALL kx_snapshot_columns(const kx_snapshot* snapshot);

/** @brief The name of a column; null when out of range. Valid while the snapshot lives. */
KX_C_API const char* KX_CALL kx_snapshot_column_name(const kx_snapshot* snapshot, int column);

/** @brief The index of a named column, or ::KX_E_UNKNOWN. */
KX_C_API int KX_CALL kx_snapshot_column_index(const kx_snapshot* snapshot, const char* name);

/** @brief A cell as text; null when out of range. Valid until the snapshot is freed. */
KX_C_API const char* KX_CALL kx_snapshot_value(const kx_snapshot* snapshot, int row, int column);

/**
 * @brief Every cell of a row at once: values[i] receives column i's text, for
 * i below @p count and below the column count.
 * @return The number of texts written, or ::KX_E_ARGUMENT. The texts are valid
 * until the snapshot is freed.
 */
KX_C_API int KX_CALL kx_snapshot_row(const kx_snapshot* snapshot, int row, const char** values, int count);

/** @brief A cell by column name; null for an unknown name or a row out of range. */
KX_C_API const char* KX_CALL kx_snapshot_field(const kx_snapshot* snapshot, int row, const char* name);

#ifdef __cplusplus
}
#endif

#endif
