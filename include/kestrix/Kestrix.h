#pragma once

// The one header a host program includes.

#include "kestrix/Actions.h"
#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/CipherTrust.h"
#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "kestrix/Events.h"
#include "kestrix/Export.h"
#include "kestrix/NetConnection.h"
#include "kestrix/Records.h"
#include "kestrix/RecursiveLock.h"
#include "kestrix/Version.h"

struct CWorkerHandle;
struct CKestrixInternals;

// The trading engine: one object per account (per set of server connections).
// Construct, Start, Login, then send actions and poll the Get... accessors;
// LogOut, Stop and destroy at the end. Every operation is called on a host
// thread; none may be called from inside a hook the engine calls.
class KESTRIX_API CKestrix {
public:
    CKestrix();
    virtual ~CKestrix();
    CKestrix(const CKestrix&) = delete;
    CKestrix& operator=(const CKestrix&) = delete;

    // ---- lifecycle and connection status ----
    int Start(int mode);  // mode non-zero: cipher mode; 1 started, 0 failed
    int Stop();           // always 1
    void StopNet();
    void InitData();
    int GetSSMStatu();  // 1 connecting, 2 online, 3 offline
    int GetITSStatu();

    // ---- requests and blocking calls ----
    int DoAction(CAction& action);       // 1 handed to the connection, 0 not sent
    int DoBlockAction(CAction& action);  // 1 outcome copied into the action, 0 otherwise
    int SetTimeOut(int milliseconds);    // always 0

    // ---- login and logout ----
    int Login(CAction_CreatSession& action, CString ssmHost, int ssmPort, CString itsHost, int itsPort,
              CString currHost, int currPort);
    int LogOut(CAction_TerminateSession& action);
    void CloseSSMsock();

    // ---- session state ----
    CString GetAccountPWD();
    void SetAccountPWD(CString password);
    int GetChangePWD();
    void SetChangePWD(int value);
    int GetKickOut();
    int GetAccountType();
    CString GetErrorCode();
    CString GetErrorType();
    void CleanError();
    int GetDataId();
    CString GetOperatingOrdId();
    void SetOperatingOrdId(const char* orderId);
    int IsRequested();
    void SetLogFlag(int flag);  // process-wide

    // ---- data accessors: snapshots, nothing is removed by reading ----
    int GetPosition(USER_QX_DATA::position& out);
    int GetPositionID();
    int GetOrder(USER_QX_DATA::order& out);
    int GetOrderID();
    int GetModifyOrder(USER_QX_DATA::order& out);
    int GetFinishOrder(USER_QX_DATA::order& out);
    int GetAccount(USER_QX_DATA::accountInfo& out);
    int GetAccount(CArray<CQX_Currency, CQX_Currency&>& out);
    int GetAccountID();
    CString GetAccountbalance();
    CString GetAccountTradingLimit();
    CString GetWebTradingLimit();
    int GetTrade(USER_QX_DATA::tradeQuery& out);
    int GetTradeID();
    int GetBODPosition(USER_QX_DATA::bodPosition& out);
    int GetBODPositionID();
    int GetHistoryOrder(USER_QX_DATA::orderHistory& out);
    int GetHistoryOrderID();
    int GetHistoryOrderFlag();
    void SetHistoryOrderFlag(int flag);
    int GetErrorOrder(USER_QX_DATA::errorder& out);
    void CleanErrorOrder();
    int GetSession(USER_QX_DATA::session& out);
    int GetCommission(USER_QX_DATA::commission& out);
    int GetRatio(CMapStringToString& out);

    // ---- per-contract position summaries (appended to out) ----
    int GetUserPosition(CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out);
    int GetUserPosition_usertrade(
        CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&>& out, int includeZero);

    // ---- events and reconnecting (opt-in; see kestrix/Events.h) ----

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
    /// - while reconnecting (see SetReconnectPolicy).
    ///
    /// Rules: the hook is called with no engine lock held and may call the
    /// Get... accessors, DoAction and the Set... calls. A blocking call
    /// (DoBlockAction, Login, Start, Stop) made from inside the hook is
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

    /// Why the last call on this thread was refused ("" when none was).
    static const char* GetRefusalReason();

    // ---- process-wide settings ----
    // The busy indicator around blocking calls: hook(1, context) when a
    // blocking call starts, hook(0, context) when it ends. None by default.
    static void SetBusyCursorHook(void (*hook)(int busy, void* context), void* context);
    // Key of the encrypted log (1 to 56 bytes; the default is "MOLV_PYX").
    // Returns 1 when the key was taken.
    static int SetLogKey(const char* key, int length);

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
    int m_useCurr;   // 1: an account query (type 7) is sent only while the curr server is online
    int m_netReady;  // 0 after Login's wait for the connections failed, else 1
};
