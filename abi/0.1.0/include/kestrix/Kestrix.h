#pragma once

// The one header a host program includes.

#include "kestrix/Actions.h"
#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/CipherTrust.h"
#include "kestrix/CString.h"
#include "kestrix/DataStore.h"
#include "kestrix/Export.h"
#include "kestrix/NetConnection.h"
#include "kestrix/Records.h"
#include "kestrix/RecursiveLock.h"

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
