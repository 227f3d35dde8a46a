#pragma once

/**
 * @file Kestrix.h
 * @brief The one header a host program includes.
 */

#include "kestrix/Actions.h"
#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/CipherTrust.h"
#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "kestrix/Events.h"
#include "kestrix/Export.h"
#include "kestrix/LogState.h"
#include "kestrix/NetConnection.h"
#include "kestrix/Outcome.h"
#include "kestrix/Records.h"
#include "kestrix/RecursiveLock.h"
#include "kestrix/Version.h"

struct CWorkerHandle;
struct CKestrixInternals;

/** Rows the row cap left out of the latest reply of each paged family (CKestrix::GetStoreState). */
struct KxStoreDrops {
    int positions;     ///< position reply
    int fills;         ///< fill (trade) reply
    int history;       ///< order history reply
    int bodPositions;  ///< beginning-of-day reply
};

/**
 * @brief The trading engine: one object per account (per set of server connections).
 *
 * Construct, Start, Login, then send actions and poll the Get... accessors;
 * LogOut, StopNet, Stop and destroy at the end.
 *
 * Threads: every call may be made from any host thread, also from several at
 * once, but never from inside a hook the engine calls (the busy-cursor hook).
 * The engine's own worker thread applies what the servers send; the Get...
 * accessors copy snapshots under the engine's locks and never block for long.
 * Only DoBlockAction, DoBlockActionOutcome and Login wait for the servers.
 * Time limits (SetTimeOut, 3500 ms by default): DoBlockActionOutcome and the
 * C interface's calls end at the limit to the millisecond (and a few ms);
 * DoBlockAction and Login keep the wait they have always had: at least one
 * 3500 ms slice whatever the limit (a limit of 1000 ms or 0 still takes an
 * answer that comes in 2 s), and at most the longer of the limit and that
 * slice, however many unrelated items keep arriving.
 * No call throws.
 *
 * Connection status codes (GetSSMStatu, GetITSStatu): 1 connecting, 2 online, 3 offline.
 *
 * "Online but deaf": after CloseSSMsock or StopNet the status of a connection
 * may still read 2 while nothing received is applied until the next Login
 * (the engine's stop flag is set); after Stop and Start without Login the
 * connections are closed and read 3. DoBlockActionOutcome reports both as
 * KX_OUTCOME_OFFLINE without sending; DoAction and DoBlockAction send and the
 * answer, if any, is not applied.
 */
class KESTRIX_API CKestrix {
public:
    /** Builds an engine with its connections offline; its logs are the day's files. */
    CKestrix();
    /** StopNet, then Stop: ends the worker and the receive threads (waits for them, about 5 s at most).
     *  Also from inside an event hook, never refused: from the engine's own hook the worker is cut off
     *  at once (it touches nothing of the engine after the hook returns, and calls no hook again). */
    virtual ~CKestrix();
    CKestrix(const CKestrix&) = delete;
    CKestrix& operator=(const CKestrix&) = delete;

    /// @name Lifecycle and connection status
    /// @{
    /** Starts the worker and resets the store. mode non-zero: cipher mode (TLS, see CipherTrust.h).
        Returns 1 when started, 0 when it failed. A running worker is stopped first. */
    int Start(int mode);
    /** Ends the worker (waits for it, about 5 s at most) and wakes every blocking call, which
        then ends as stopped. Connections stay as they are. Always 1. */
    int Stop();
    /** Closes the ITS and SSM connections (waits for their receive threads) and sets the stop flag.
        Their status may still read online (see "online but deaf"). */
    void StopNet();
    /** Resets the store, as Start does. Empties the order book, positions (with their pages
        still being received), fills, order history, beginning-of-day positions, the session
        (its strings and order types), the margin ratios and the update list, and sets their
        change counters and row counts to 0, historyFlag and the beginning-of-day requested flag
        to 0; the account summary's figures become "" except tag607 and tag996, its counter 0;
        the rejected order's fields become "" and the error fields "", "0", ""; changePwd,
        kickOut, the account password, the reply state and dataId are cleared, accountType is -1
        and netStatus 3 (offline); the rows dropped at the row cap are forgotten (GetStoreState), and so
        are the orders the last reload left unconfirmed (GetUnconfirmedOrder).
        Kept as they are: the currencies (GetAccount for currencies), the session's counter
        (session.id), the rejected orders' counter (errorder.id), the calculation answer
        (GetCommission, with its counter) and the operating order id. */
    void InitData();
    /** Status of the SSM connection: 1 connecting, 2 online, 3 offline. */
    int GetSSMStatu();
    /** Status of the ITS connection: 1 connecting, 2 online, 3 offline. */
    int GetITSStatu();
    /// @}

    /// @name Requests and blocking calls
    /// @{
    /** Sends the action's request without waiting. Returns 1 when the line was handed to the
        connection (a send failure shows only in the connection's status and the log), 0 when
        nothing was sent: refused (GetLastRefusal tells why, and the log has a line), SSM or ITS
        offline, or an account query while m_useCurr is 1 and the curr server is offline. */
    int DoAction(CAction& action);
    /** Sends like DoAction and blocks until a reply of the action's GetReplyCode() kind, an error
        reply or a rejected order arrives, or the wait ends: after the longer of the time limit
        and 3500 ms from the call's start. Unlike DoAction it does not hold an account query back
        while the curr server is offline (the query goes to ITS). Returns 1 only when an outcome
        was copied into a session action (types 1, 2, 3, 6: login, verify, ITS verify, password
        change; an error reply counts); 0 otherwise, for every query and order whether answered or
        not. For an order, a rejection's code and text (tags 39 and 25) are copied into m_errorCode
        and m_errorText only when it is this order's: the rejection names the contract, side,
        quantity and price sent (a change or cancel: those of the order's row in the book), no
        other order of this engine was in flight, and only the values that rejection itself
        carried (a tag it lacks leaves the field empty, never a value of an earlier rejection).
        Prefer DoBlockActionOutcome, which tells what happened. */
    int DoBlockAction(CAction& action);
    /** Sets the time limit of blocking calls and Login, in milliseconds (any value; negative
        values count as a very long unsigned limit): exact for DoBlockActionOutcome, at least
        3500 ms for DoBlockAction and Login (see above). A call in progress keeps its own. Always 0. */
    int SetTimeOut(int milliseconds);
    /**
     * Sends like DoBlockAction and reports how the call ended in outcome; returns outcome.kind
     * (KxOutcomeKind). Blocks at most the time limit from the call's start, and a few ms.
     *
     * - answered: the reply came; for a new order (add, stop, TTS, OCO, OAO) outcome.orderNo holds
     *   the number of each order it created, one per leg, after the engine saw an image of each;
     *   for a change or cancel, the order's own number after its image;
     * - rejected (orders) or server error (any action): code and text as the server sent them,
     *   also copied into the action's m_errorCode and m_errorText;
     * - no answer: sent, nothing came within the limit: the order may be working; read the book;
     * - refused (outcome.refusal, KxRefusalText), offline: nothing was sent;
     * - stopped: Stop ended the wait, or the stop flag stayed set through a quiet 3.5 s;
     * - partial: a query whose reply comes in pages (positions, fills, history, beginning-of-day)
     *   got some pages, not its last, within the limit: text says how many rows ("2 of 3 rows").
     *   Such a query is answered only once its last page is in (a reply cut at the paged row cap
     *   counts as complete); DoBlockAction still ends at its first page.
     *
     * Replies carry no reference to the request they answer, so these calls take turns on one
     * engine, first come first served: a call waits for the ones before it to end, within its
     * own limit (else it is refused as busy, without sending). Orders sent meanwhile with DoAction
     * or DoBlockAction, or from another session of the same account, may be taken for the answer.
     */
    int DoBlockActionOutcome(CAction& action, KxOutcome& outcome);
    /** The reason (KxRefusalReason) of the latest refusal before sending on this engine, by any
        call on any thread (DoAction, DoBlockAction, DoBlockActionOutcome, Login, LogOut);
        KX_REFUSAL_BUSY for one of those made inside the event hook (GetRefusalReason has its
        words); KX_REFUSAL_NONE when none yet. Read it right after the refused call. */
    int GetLastRefusal();
    /// @}

    /// @name Login and logout
    /// @{
    /**
     * Connects SSM, ITS and (when currHost is not "" and currPort not 0) curr, waits for SSM and
     * ITS to come online, sends the login and waits for the session reply. The connects end
     * within the time limit from the call's start (each may take at least 20 ms); coming online
     * and the reply within the longer of the limit and 3500 ms from the start, as Login has
     * always waited (so SetTimeOut(0) still logs in; kx_engine_login keeps the exact limit for
     * everything). Returns 1 when
     * the server answered: a session (action.m_retSessionId set) or an error, such as a wrong
     * password (action.m_errorCode and m_errorText set, m_retSessionId empty): check both. Returns
     * 0 when no answer came: a connection failed or did not come online (then m_netReady is 0),
     * the login was refused before sending, or the reply did not come in time. A cipher failure
     * of SSM or ITS, and (plain mode) an answer longer than the engine reads as one message
     * (kKxEventMessageTooLong), end it at once, with a log line saying which.
     */
    int Login(CAction_CreatSession& action, CString ssmHost, int ssmPort, CString itsHost, int itsPort,
              CString currHost, int currPort);
    /** Sends the logout request on SSM whatever its status, without waiting; closes nothing.
        1 when the line was handed over, 0 when it was refused. */
    int LogOut(CAction_TerminateSession& action);
    /** Closes the SSM connection and sets the stop flag: the other connections stop receiving
        and nothing is applied until the next Login (see "online but deaf"). */
    void CloseSSMsock();
    /// @}

    /// @name Session state
    /// @{
    /** The account password kept from the last successful login or password change. */
    CString GetAccountPWD();
    /** Replaces the kept account password. */
    void SetAccountPWD(CString password);
    /** The password-change flag of the session reply (1: the server asks for a new password). */
    int GetChangePWD();
    /** Sets the password-change flag. */
    void SetChangePWD(int value);
    /** Non-zero once the server ended the session (logout or disconnect notice, e.g. a second login). */
    int GetKickOut();
    /** The account type of the last account information reply; -1 before one. */
    int GetAccountType();
    /** The code of the last error reply applied ("0": none since CleanError). */
    CString GetErrorCode();
    /** The request kind the last error reply named (its tag 9). */
    CString GetErrorType();
    /** Clears the error fields (type "", code "0", text ""). */
    void CleanError();
    /** Items dispatched so far, 0 to 32000 and round again. */
    int GetDataId();
    /** The order in flight: "0" for a new order, its number for a change or cancel, "" when its
        image arrived (or after CleanErrorOrder). */
    CString GetOperatingOrdId();
    /** Sets the operating order id (null reads as ""). */
    void SetOperatingOrdId(const char* orderId);
    /** 1 when the beginning-of-day reply was complete or answered with error 130, else 0. */
    int IsRequested();
    /** Process-wide: non-zero also writes the plain log (the encrypted log is always written). */
    void SetLogFlag(int flag);
    /// @}

    /// @name Data accessors
    /// Snapshots copied under the engine's locks; nothing is removed by reading. Each family's
    /// `id` is its change counter (see Records.h for which reply moves which).
    /// @{
    /** Open positions of the last complete reply; 0 (out left alone, id 0) when there are none. */
    int GetPosition(USER_QX_DATA::position& out);
    /** The position counter. */
    int GetPositionID();
    /** The order book; 0 (out left alone, id 0) when it is empty. */
    int GetOrder(USER_QX_DATA::order& out);
    /** The order counter: moves on every order image. */
    int GetOrderID();
    /** The working orders (status "1" or "2"); 0 when the book is empty. */
    int GetModifyOrder(USER_QX_DATA::order& out);
    /** The orders whose status is not "1"; 0 when the book is empty. */
    int GetFinishOrder(USER_QX_DATA::order& out);
    /** The live orders: waiting for a condition ("0"), working ("1") and partly filled ("2"), the
        orders the server may still fill. Unlike GetModifyOrder it holds waiting stops, time-triggered
        orders and unreleased OCO and OAO legs. 0 when the book is empty. */
    int GetLiveOrder(USER_QX_DATA::order& out);
    /** The done orders: filled ("3"), cancelled ("4"), expired ("5") and rejected ("6"), every order
        that is not live. Unlike GetFinishOrder it leaves out partly filled and waiting orders.
        0 when the book is empty. */
    int GetDoneOrder(USER_QX_DATA::order& out);
    /** The live orders the last reload after a reconnect could not confirm: the server listed them
        neither working nor finished. An image of one (a fill, a cancel, a change) confirms it again;
        so do a new Start and InitData. The rows are the book's own, unchanged. 0 when the book is empty. */
    int GetUnconfirmedOrder(USER_QX_DATA::order& out);
    /** The account summary; always 1. */
    int GetAccount(USER_QX_DATA::accountInfo& out);
    /** Every currency of the account (replaces out's items); always 1. */
    int GetAccount(CArray<CQX_Currency, CQX_Currency&>& out);
    /** The account counter. */
    int GetAccountID();
    /** The summary's balance (tag 156). */
    CString GetAccountbalance();
    /** The summary's trading limit (tag 155). */
    CString GetAccountTradingLimit();
    /** The summary's web trading limit (tag 468). */
    CString GetWebTradingLimit();
    /** Fills received so far of the latest reply, and its page total in rowCount; 0 when none. */
    int GetTrade(USER_QX_DATA::tradeQuery& out);
    /** The fill counter: moves when a reply is complete. */
    int GetTradeID();
    /** Beginning-of-day positions received so far, and the page total in rowCount; 0 when none. */
    int GetBODPosition(USER_QX_DATA::bodPosition& out);
    /** The beginning-of-day counter: moves on every page. */
    int GetBODPositionID();
    /** Finished orders received so far, and the page total in rowCount (the history is complete
        when out.rows has rowCount items); 0 when none. */
    int GetHistoryOrder(USER_QX_DATA::orderHistory& out);
    /** The history counter: moves on every page. */
    int GetHistoryOrderID();
    /** 1 after each history page, until the host sets it back. */
    int GetHistoryOrderFlag();
    /** Sets the history flag. */
    void SetHistoryOrderFlag(int flag);
    /** The last rejected order (out.current) and the rejection counter; always 1. */
    int GetErrorOrder(USER_QX_DATA::errorder& out);
    /** Clears the last rejected order and the operating order id. */
    void CleanErrorOrder();
    /** The session of the last session reply (its order types merged into out's); always 1. */
    int GetSession(USER_QX_DATA::session& out);
    /** The last order calculation answer; always 1. */
    int GetCommission(USER_QX_DATA::commission& out);
    /** Margin ratios by contract, merged into out (keys only in out stay); always 1. */
    int GetRatio(CMapStringToString& out);
    /** The server's pushed position updates, one row per account and contract (the latest update
        of each key POS_<account>_<contract>, in the order the keys first came), replacing out's
        items: the net quantity and average price after the latest fill, without a positions
        query. Other update keys are left out. Returns the number of rows; 0 when none came. */
    int GetPositionUpdate(CArray<USER_QX_DATA::positionUpdateItem, USER_QX_DATA::positionUpdateItem&>& out);

    /** Per-contract summaries of positions with working orders, appended to out; 0 when there
        are no positions. */
    int GetUserPosition(CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out);
    /** Per-contract summaries from the fills, appended to out; includeZero non-zero also when
        there are no positions. */
    int GetUserPosition_usertrade(
        CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out, int includeZero);
    /// @}

    /// @name Events and reconnecting (opt-in; see kestrix/Events.h)
    /// @{

    /// Registers the engine's event hook (null: none, the default) with a
    /// context handed back on every call.
    ///
    /// The hook is called on the engine's worker thread:
    /// - after each applied item, once per kind of data it changed (orders,
    ///   positions, fills, account, session, error, history, beginning-of-day
    ///   data, kick-out), in the order of KxEventKind;
    /// - on every state change of the SSM, ITS and curr connections
    ///   (kKxEventConnection) with the reason: closed by the server, reset,
    ///   cipher failure, stopped on this side, connect failed;
    /// - while reconnecting (see SetReconnectPolicy);
    /// - when a log loses records (kKxEventLogFailure, once per log and
    ///   cause in the process, to every engine with a hook; a hook set after
    ///   a failure hears the latest one once when it is first set), a store table
    ///   reaches its cap (kKxEventStoreCapReached, see SetStoreCaps) or a
    ///   server stops taking what is sent (kKxEventSendStalled, once per
    ///   stall, with the unsent byte count) or sends a message too long to
    ///   read as one (kKxEventMessageTooLong, with the bytes taken).
    ///
    /// Rules: the hook is called with no engine lock held and may call the
    /// Get... accessors, DoAction and the Set... calls. A blocking call
    /// (DoBlockAction, DoBlockActionOutcome, Login, Start, Stop) made from inside the hook is
    /// refused at once (it returns 0) and GetRefusalReason tells why; the hook
    /// must not destroy the engine. Events wait while the hook runs, so it
    /// should return soon. Registered before Login, it sees the connections
    /// come up. Once SetEventHook returns, the hook it replaced is never called
    /// again. With no hook registered the engine behaves as it always has.
    void SetEventHook(KxEventHook hook, void* context);

    /// Sets how the engine reconnects after SSM or ITS dropped (set it before
    /// Login; policy.enabled 0, the default, turns reconnecting off and forgets
    /// the credentials). While it is on, the last credentials that logged in
    /// are kept in memory (never logged) and, after a drop, the engine logs in
    /// again after a jittered exponential back-off, then reloads working
    /// orders, positions, account, history and fills of policy.account, so
    /// the book shows every order with the server's status. The hook sees
    /// kKxEventReconnecting before each attempt and kKxEventReconciled after.
    /// No order, change or cancel is ever sent again: a blocking call waiting
    /// when the connection dropped returns 0 (no answer) and the hook sees
    /// kKxEventUnknownUntilReconciled; after kKxEventReconciled the book tells
    /// whether the order exists. A kick-out (the user logged in elsewhere)
    /// stops reconnecting (kKxEventReconnectStopped, kKxReasonKickedOut). Stop
    /// ends reconnecting: set the policy again after the next Start.
    /// Returns 1 when the policy was taken, 0 for bad values (nothing changes).
    int SetReconnectPolicy(const KxReconnectPolicy& policy);

    /// Keeps positions and fills current after fills (off by default: the
    /// host queries them itself). While it is on, each order image whose
    /// filled quantity grew (a new order: filled at all) has the engine send
    /// the positions query and the fills query of that order's account (the
    /// image's tag 501) from a thread of its own, so GetPosition and GetTrade
    /// show the fill within a round trip and the hook hears kKxEventPositions
    /// and kKxEventFills as their answers are applied. Coalesced: one query of
    /// each kind in flight at a time; fills seen while one is in flight ask
    /// for one more after its answer, however many they are. The queries take
    /// the outcome calls' turn while in flight (an outcome call waits behind a
    /// round trip); one that cannot be sent (SSM or ITS offline) waits for the
    /// next fill. The setting lasts until changed, across Stop and Start.
    /// May be called from any host thread and from inside the hook; never waits.
    /// @return 1 taken, 0 when the engine was never started or no thread
    /// could be made for it (it stays off).
    int SetLiveRefresh(bool on);

    /// Why the last call on this thread was refused from inside an event hook
    /// ("" when none was). For DoBlockAction, DoBlockActionOutcome and Login
    /// GetLastRefusal then also tells KX_REFUSAL_BUSY.
    static const char* GetRefusalReason();
    /// @}

    /// @name What the store keeps of server input
    /// @{
    /// Caps on the rows kept of what servers send, so a server that sends
    /// without end cannot exhaust the host's memory: maxOrders rows of the
    /// order book (default 2,000,000) and maxPagedRows rows of any one paged
    /// reply: positions, order history, fills, beginning-of-day positions
    /// (default 100,000). Past a cap further rows of that kind are not stored
    /// (an order image of a new order is dropped whole, images of stored
    /// orders still apply); one log line says so and GetStoreState reports it.
    /// @return 1 when both caps were taken, 0 when either is below 1 (nothing
    /// changes then). Process-wide, any thread, does not block; applies from
    /// the next row stored.
    static int SetStoreCaps(int maxOrders, int maxPagedRows);
    /// The cap on the rows of each table keyed by a name the server chooses:
    /// currencies of the account image, update keys, margin ratios (default
    /// 100,000 each). Past it a new name is not stored (names already stored
    /// still take their updates); one log line says so, the hook hears
    /// kKxEventStoreCapReached and GetStoreState reports kStoreKeyedCapReached.
    /// @return 1 when taken, 0 when below 1 (nothing changes then).
    /// Process-wide, any thread, does not block; applies from the next row stored.
    static int SetKeyedRowCap(int maxRows);
    /// Which caps this engine's store has reached: 0 none, else the sum of
    /// kStoreOrderCapReached, kStoreRowCapReached and kStoreKeyedCapReached. A table below its cap
    /// again (InitData, a new first page) no longer counts.
    /// @return the bits above. Any host thread; takes the store's locks briefly.
    int GetStoreState();
    /// The same, and how many rows the row cap left out of the latest reply
    /// of each paged family (0 when it fit). A reply cut at the cap still
    /// completes: after its last page its rowCount is the number of rows kept
    /// (so a host waiting for rows == rowCount is not left waiting), and a
    /// kKxEventStoreCapReached event has count the rows dropped. The next
    /// reply's first page and InitData set the count back to 0.
    int GetStoreState(KxStoreDrops& dropped);
    static constexpr int kStoreOrderCapReached = 1;  ///< the order book is at its cap
    static constexpr int kStoreRowCapReached = 2;    ///< a paged reply is at its cap
    static constexpr int kStoreKeyedCapReached = 4;  ///< currencies, update keys or margin ratios are at their cap

    /// @}

    /// @name Process-wide settings
    /// @{
    /** The busy indicator around blocking calls: hook(1, context) when a blocking call starts,
        hook(0, context) when it ends, on the calling thread. None by default; null removes it. */
    static void SetBusyCursorHook(void (*hook)(int busy, void* context), void* context);
    /** Key of the encrypted log (1 to 56 bytes; the default is "MOLV_PYX").
        Returns 1 when the key was taken, 0 when its length is out of range. */
    static int SetLogKey(const char* key, int length);
    /// @}

    /// Sets the folder both logs are written to, for engines built from now on
    /// and, when an engine was already built, at once: the folder (and any
    /// missing parent) is made and the day's files are opened there.
    /// A null or empty folder goes back to the default: the folder named by
    /// the environment variable KESTRIX_LOG_DIR when it is set, else the "log"
    /// folder beside the host program's folder. A folder that cannot be made
    /// or written is reported (standard error, GetLogState) and trading goes on.
    /// @return 1 when the setting was taken; 0 when it could not be stored.
    /// May be called from any host thread; blocks only for the short time it
    /// takes to make the folder and open the files.
    static int SetLogFolder(const char* folder);

    /// Reports where the logs go and whether records were lost.
    /// @param out the folder, both paths, the last failure and the lost record count.
    /// @return 1 when no record has been lost and no log file failed to open;
    ///         0 when something failed (out.lastFailure says what).
    /// Each failure cause is also said once on standard error when it first happens.
    /// May be called from any host thread at any time; does not wait for a log write.
    static int GetLogState(CKestrixLogState& out);

private:
    friend struct CKestrixInternals;
    int WaitForData(int code);

    int m_timeOut;                    // reply and login wait limit, milliseconds
    CDataStore m_data;                // everything parsed from the servers
    CWorkerHandle* m_hWorker;         // the worker thread, or null
    CNetConnection m_ssm;             // id 1
    CNetConnection m_its;             // id 2
    CNetConnection m_curr;            // id 3

public:
    int m_useCurr;   ///< 1: DoAction and DoBlockActionOutcome (and the C interface's kx_engine_send and kx_engine_call) send an account query (type 7) only while the curr server is online; DoBlockAction sends it whatever curr's state. 0 by default.
    int m_netReady;  ///< 0 after Login's wait for the connections failed, else 1.
};
