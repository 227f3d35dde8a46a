#pragma once

#include "kestrix/CString.h"

// Request objects. The host fills one, hands it to CKestrix::DoAction,
// DoBlockAction, Login or LogOut, and keeps ownership; the engine reads its
// type code and fields, and after a blocking call writes the outcome back
// (m_errorCode/m_errorText on an error reply, and the result fields named per
// class). The tag number in each comment is the tag under which the value
// travels in the request line.
//
// GetReplyCode() is the reply kind that completes a blocking call of the
// action. Every class returns the kind of the reply that answers it; a host
// may derive and override it:
//   2  session requests (login, verify, ITS verify, logout, checkpwd)
//   8  password change            4  account queries (7, 31)
//   3  position query             5  history query
//   9  custom query               11 trade query, sub-order and money-voucher queries
//   7  order add, change, cancel  13 order calculation
//   10 beginning-of-day data      14 ITS session verify, DDS open, ping
// An error reply (1) or a rejected order (12) also ends every blocking call.

class CAction {
public:
    virtual ~CAction() = default;
    virtual int GetActionType() { return 0; }
    virtual int GetReplyCode() { return 0; }

    int m_reserved1 = 0;  // not used by the library
    CString m_errorCode;  // set from the error reply
    CString m_errorText;  // set from the error reply
    int m_reserved2 = 0;  // not used by the library
};

// ---- session requests ----

class CAction_CreatSession : public CAction {
public:
    int GetActionType() override { return 1; }
    int GetReplyCode() override { return 2; }
    CString m_userId;        // 13
    CString m_password;      // 21; kept as the account password after a successful login
    CString m_unused;        // not read
    CString m_tag115;        // 115
    CString m_retSessionId;  // result: session identifier
    CString m_retUserId;     // result: user identifier
};

class CAction_Verify : public CAction {
public:
    int GetActionType() override { return 2; }
    int GetReplyCode() override { return 2; }
    CString m_sessionId;  // 0
    CString m_userId;     // 13
    int m_done = 0;       // result: 1 when the session reply arrived
};

class CAction_ITSVerify : public CAction {
public:
    int GetActionType() override { return 3; }
    int GetReplyCode() override { return 2; }
    CString m_sessionId;  // 0
    CString m_userId;     // 13
    int m_done = 0;       // result
};

class CAction_TerminateSession : public CAction {
public:
    int GetActionType() override { return 4; }
    int GetReplyCode() override { return 2; }
    CString m_sessionId;  // 0
    CString m_userId;     // 13
};

class CAction_CheckPwd : public CAction {
public:
    int GetActionType() override { return 5; }
    int GetReplyCode() override { return 2; }
    CString m_userId;    // 13
    CString m_password;  // 21
    CString m_tag157;    // 157
};

class CAction_ChangePwd : public CAction {
public:
    int GetActionType() override { return 6; }
    int GetReplyCode() override { return 8; }
    CString m_userId;       // 13
    CString m_password;     // 21, the current password
    CString m_newPassword;  // 25
    CString m_tag157;       // 157
    CString m_unused;       // not read
    int m_done = 0;         // result: 1 when the change is confirmed
};

class CAction_ITSVerifySession : public CAction {
public:
    int GetActionType() override { return 102; }
    int GetReplyCode() override { return 14; }
    CString m_sessionId;  // 0
    CString m_userId;     // 13
};

// ---- queries ----

class CAction_QueryAccount : public CAction {
public:
    int GetActionType() override { return 7; }
    int GetReplyCode() override { return 4; }
    CString m_account;  // 10
};

class CAction_QueryPosition : public CAction {
public:
    int GetActionType() override { return 8; }
    int GetReplyCode() override { return 3; }
    CString m_account;  // 10
};

class CAction_QueryHistory : public CAction {
public:
    int GetActionType() override { return 9; }
    int GetReplyCode() override { return 5; }
    int m_tag4 = 0;     // 4
    CString m_account;  // 10
};

class CAction_CustomQuery : public CAction {
public:
    int GetActionType() override { return 10; }
    int GetReplyCode() override { return 9; }
    int m_queryKind = 0;  // 1 margin ratio, 2 account information, other: no request
    CString m_tag0;       // 0 (margin ratio: the contract whose ratio is asked)
    CString m_account;    // 10 (account information)
};

class CAction_QuerySubOrder : public CAction {
public:
    int GetActionType() override { return 11; }
    int GetReplyCode() override { return 11; }
    CString m_account;  // 10
};

class CAction_QueryTrade : public CAction {
public:
    int GetActionType() override { return 12; }
    int GetReplyCode() override { return 11; }
    CString m_account;  // 10
};

class CAction_QueryMoneyVoucher : public CAction {
public:
    int GetActionType() override { return 13; }
    int GetReplyCode() override { return 11; }
    CString m_account;  // 10
};

class CAction_BodData : public CAction {
public:
    int GetActionType() override { return 30; }
    int GetReplyCode() override { return 10; }
};

class CAction_PlainQueryAccount : public CAction {
public:
    int GetActionType() override { return 31; }
    int GetReplyCode() override { return 4; }
    CString m_account;  // 10
};

class CAction_DdsOpen : public CAction {
public:
    int GetActionType() override { return 100; }
    int GetReplyCode() override { return 14; }
    CString m_handle;  // written twice in the line
};

class CAction_Ping : public CAction {
public:
    int GetActionType() override { return 101; }
    int GetReplyCode() override { return 14; }
};

// ---- orders ----

class CAction_CalcOrder : public CAction {
public:
    int GetActionType() override { return 18; }
    int GetReplyCode() override { return 13; }
    CString m_tag0;     // 0 contract
    CString m_tag3;     // 3 price
    int m_tag4 = 0;     // 4 quantity
    CString m_account;  // 10
    CString m_tag510;   // 510
    int m_tag11 = 0;    // 11 side
};

class CAction_AddOrder : public CAction {
public:
    int GetActionType() override { return 19; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;     // 0 contract
    CString m_tag3;     // 3 price
    CString m_tag4;     // 4 quantity
    CString m_account;  // 10
    CString m_tag11;    // 11 side
    int m_tag40 = 0;    // 40
    CString m_unused;   // not read
    CString m_tag510;   // 510
    CString m_tag191;   // 191
    int m_with490 = 0;  // non-zero: append tag 490 with value 512
};

class CAction_AddOrder41 : public CAction {
public:
    int GetActionType() override { return 20; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;
    CString m_tag3;
    CString m_tag4;
    CString m_account;
    CString m_tag11;
    int m_tag40 = 0;
    CString m_tag41;  // 41
    CString m_unused;
    CString m_tag510;
    CString m_tag191;
    int m_with490 = 0;
};

class CAction_CancelOrder : public CAction {
public:
    int GetActionType() override { return 21; }
    int GetReplyCode() override { return 7; }
    CString m_orderId;  // 6; also becomes the engine's operating order id
    CString m_tag510;   // 510
};

class CAction_ChangeOrder : public CAction {
public:
    int GetActionType() override { return 22; }
    int GetReplyCode() override { return 7; }
    CString m_orderId;  // 6; also becomes the engine's operating order id
    CString m_tag3;     // 3
    int m_tag4 = 0;     // 4
    CString m_tag41;    // 41 ("" = no tag 41 in the line)
    CString m_tag510;   // 510
};

class CAction_AddTTSOrder : public CAction {
public:
    int GetActionType() override { return 24; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;
    CString m_tag3;
    CString m_tag4;
    CString m_account;
    CString m_tag510;
    CString m_tag11;
    CString m_actDate;
    CString m_actTime;
    CString m_endDate;
    CString m_endTime;
};

class CAction_AddStopOrder : public CAction {
public:
    int GetActionType() override { return 25; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;
    CString m_tag3;  // also the execution value of the condition
    CString m_tag4;
    CString m_account;
    CString m_tag510;
    CString m_tag11;
    CString m_stopDir;  // "0" up, "1" down
    CString m_actPrice;
    CString m_toler;
    CString m_trail;
    CString m_step;
};

// One leg of an OAO chain.
struct CAction_OAOLeg {
    CString m_tag0;
    CString m_tag3;
    CString m_tag4;
    CString m_tag11;
};

class CAction_AddOAOOrder : public CAction {
public:
    int GetActionType() override { return 26; }
    int GetReplyCode() override { return 7; }
    CAction_OAOLeg m_leg1;
    CAction_OAOLeg m_leg2;
    CAction_OAOLeg m_leg3;
    CString m_account;  // 10, shared by all legs
    CString m_tag510;   // 510, shared
};

class CAction_AddOCOOrder : public CAction {
public:
    int GetActionType() override { return 27; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;
    CString m_tag3;  // also the execution value of the condition
    CString m_tag4;
    CString m_account;
    CString m_tag510;
    CString m_tag11;
    CString m_actPrice;
    CString m_stopDir;  // "0" up, "1" down
    CString m_toler;
};

class CAction_AddOAOStopOrder : public CAction {
public:
    int GetActionType() override { return 28; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;
    CString m_tag3;  // also every activation and execution value
    CString m_tag4;
    CString m_account;
    CString m_tag510;
    CString m_tag11;   // also selects the conditions: "0" or "1"
    CString m_toler1;  // optional TOLER of leg 1
    CString m_step;    // STEP of leg 2
    CString m_toler3;  // TOLER of leg 3
};

class CAction_AddStopOrder2 : public CAction {
public:
    int GetActionType() override { return 29; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;
    CString m_tag3;
    CString m_tag4;
    CString m_account;
    CString m_tag510;
    CString m_tag11;
    CString m_stopDir;  // "0" up, "1" down
    CString m_actPrice;
    CString m_exePrice;  // optional
    CString m_toler;
    CString m_trail;
    CString m_step;
};
