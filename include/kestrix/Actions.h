#pragma once

#include "kestrix/CString.h"

/**
 * @file Actions.h
 * @brief Request objects: the host fills one and hands it to CKestrix::DoAction,
 * DoBlockAction, DoBlockActionOutcome, Login or LogOut.
 *
 * The host keeps ownership; the engine reads the type code and the fields and,
 * after a blocking call, writes the outcome back (m_errorCode and m_errorText,
 * and the result fields named per class). It keeps no reference after the call.
 * A field named after a tag (m_tag510) travels under that tag of the request
 * line and has no further meaning inside the library. No value may hold "|",
 * CR or LF (in a condition also "," and ";"): such a request is refused, not
 * sent (CKestrix::GetLastRefusal tells why).
 *
 * GetReplyCode() is the reply kind that completes a blocking call of the
 * action. Every class returns the kind of the reply that answers it; a host
 * may derive and override it:
 *
 * | kind | reply | actions |
 * |---|---|---|
 * | 2 | session | login, verify, ITS verify, logout, password check |
 * | 3 | position | position query |
 * | 4 | account summary | account queries (7, 31) |
 * | 5 | history | history query |
 * | 7 | order image | order add, change, cancel |
 * | 8 | password | password change |
 * | 9 | custom query | custom query |
 * | 10 | beginning-of-day data | BODDATA |
 * | 11 | fills | trade, sub-order and money-voucher queries |
 * | 13 | calculation | order calculation |
 * | 14 | ITS session | ITS session verify, DDS open, ping |
 *
 * An error reply (1) or a rejected order (12) also ends every DoBlockAction
 * call; DoBlockActionOutcome matches replies to its request more closely.
 *
 * A host may derive its own classes from these. The engine tells which library
 * class an action is by run-time type information when the host was built with
 * it, and by the type code alone when it was not (-fno-rtti): there, an object
 * is taken as the class its GetActionType() names.
 */

/** Base of every request. */
class CAction {
public:
    /** The library never destroys an action. */
    virtual ~CAction() = default;
    /** The type code that selects the request (1 to 102); 0 and codes without a request are refused. */
    virtual int GetActionType() { return 0; }
    /** The reply kind that completes a blocking call of this action (see the table above). */
    virtual int GetReplyCode() { return 0; }

    int m_reserved1 = 0;  ///< Not used by the library: the host's own.
    CString m_errorCode;  ///< After a blocking call: the server's error code (error reply), or a rejected order's code (tag 39).
    CString m_errorText;  ///< After a blocking call: the server's error text, or a rejected order's text (tag 25).
    int m_reserved2 = 0;  ///< Not used by the library: the host's own.
};

// ---- session requests ----

/** Login request (type 1, SSM); sent by Login. Answered by a session reply (or an error). */
class CAction_CreatSession : public CAction {
public:
    int GetActionType() override { return 1; }
    int GetReplyCode() override { return 2; }
    CString m_userId;  ///< Tag 13: the user name.
    CString m_password;      ///< Tag 21: the password; kept as the account password (GetAccountPWD) after a successful login.
    CString m_unused;  ///< Not read by the library.
    CString m_tag115;  ///< Tag 115: passed to the server as it is.
    CString m_retSessionId;  ///< Result: the session identifier of the session reply.
    CString m_retUserId;     ///< Result: the user identifier of the session reply.
};

/** Session verification on SSM (type 2). Answered by a session reply. */
class CAction_Verify : public CAction {
public:
    int GetActionType() override { return 2; }
    int GetReplyCode() override { return 2; }
    CString m_sessionId;  ///< Tag 0: the session identifier (m_retSessionId of the login).
    CString m_userId;  ///< Tag 13: the user name.
    int m_done = 0;       ///< Result: 1 when the session reply arrived.
};

/** Session verification on ITS (type 3); afterwards the ITS connection follows the user's accounts. */
class CAction_ITSVerify : public CAction {
public:
    int GetActionType() override { return 3; }
    int GetReplyCode() override { return 2; }
    CString m_sessionId;  ///< Tag 0: the session identifier (m_retSessionId of the login).
    CString m_userId;  ///< Tag 13: the user name.
    int m_done = 0;       ///< Result: 1 when the session reply arrived.
};

/** Logout request (type 4, SSM); sent by LogOut, which awaits no reply. */
class CAction_TerminateSession : public CAction {
public:
    int GetActionType() override { return 4; }
    int GetReplyCode() override { return 2; }
    CString m_sessionId;  ///< Tag 0: the session identifier (m_retSessionId of the login).
    CString m_userId;  ///< Tag 13: the user name.
};

/** Password check (type 5, SSM). DoBlockAction returns 0 for it even when answered: read the outcome with DoBlockActionOutcome. */
class CAction_CheckPwd : public CAction {
public:
    int GetActionType() override { return 5; }
    int GetReplyCode() override { return 2; }
    CString m_userId;  ///< Tag 13: the user name.
    CString m_password;  ///< Tag 21: the password to check.
    CString m_tag157;  ///< Tag 157: passed to the server as it is.
};

/** Password change (type 6, SSM). Answered by a password reply (kind 8). */
class CAction_ChangePwd : public CAction {
public:
    int GetActionType() override { return 6; }
    int GetReplyCode() override { return 8; }
    CString m_userId;  ///< Tag 13: the user name.
    CString m_password;     ///< Tag 21: the current password.
    CString m_newPassword;  ///< Tag 25: the new password.
    CString m_tag157;  ///< Tag 157: passed to the server as it is.
    CString m_unused;  ///< Not read by the library.
    int m_done = 0;         ///< Result: 1 when the change is confirmed (a password reply, or the account password already is the new one).
};

/** ITS session check (type 102). Answered by a session_its reply (kind 14). */
class CAction_ITSVerifySession : public CAction {
public:
    int GetActionType() override { return 102; }
    int GetReplyCode() override { return 14; }
    CString m_sessionId;  ///< Tag 0: the session identifier (m_retSessionId of the login).
    CString m_userId;  ///< Tag 13: the user name.
};

// ---- queries ----

/** Account query on ITS (type 7): the account summary and each currency (GetAccount). With m_useCurr 1, DoAction and DoBlockActionOutcome (and the C interface's kx_engine_send and kx_engine_call) send it only while the curr server is online; DoBlockAction sends it whatever curr's state (it goes to ITS). */
class CAction_QueryAccount : public CAction {
public:
    int GetActionType() override { return 7; }
    int GetReplyCode() override { return 4; }
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Position query (type 8): pages of open positions (GetPosition; GetPositionID moves once the last page is in). */
class CAction_QueryPosition : public CAction {
public:
    int GetActionType() override { return 8; }
    int GetReplyCode() override { return 3; }
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Order history query (type 9): pages of finished orders (GetHistoryOrder; GetHistoryOrderID moves on every page: compare the rows with rowCount). */
class CAction_QueryHistory : public CAction {
public:
    int GetActionType() override { return 9; }
    int GetReplyCode() override { return 5; }
    int m_tag4 = 0;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Custom query (type 10): margin ratio (kind 1, GetRatio) or account information (kind 2). */
class CAction_CustomQuery : public CAction {
public:
    int GetActionType() override { return 10; }
    int GetReplyCode() override { return 9; }
    int m_queryKind = 0;  ///< 1 margin ratio query, 2 account information query, any other value: no request (refused).
    CString m_tag0;       ///< Tag 0 of the margin ratio query: the contract whose ratio is asked (the key in GetRatio).
    CString m_account;    ///< Tag 10: (account information)
};

/** Working-order query (type 11): the working orders come back as order images (GetOrder). A
    blocking call ends with the first of them (the others follow as they come), or with the
    server's error when no order works. */
class CAction_QuerySubOrder : public CAction {
public:
    int GetActionType() override { return 11; }
    int GetReplyCode() override { return 7; }
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Fill query (type 12): pages of fills (GetTrade; GetTradeID moves once the last page is in). */
class CAction_QueryTrade : public CAction {
public:
    int GetActionType() override { return 12; }
    int GetReplyCode() override { return 11; }
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Money voucher query (type 13). */
class CAction_QueryMoneyVoucher : public CAction {
public:
    int GetActionType() override { return 13; }
    int GetReplyCode() override { return 11; }
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Beginning-of-day positions (type 30): pages into GetBODPosition; IsRequested tells when answered. */
class CAction_BodData : public CAction {
public:
    int GetActionType() override { return 30; }
    int GetReplyCode() override { return 10; }
};

/** Account query without the ITS prefix (type 31). */
class CAction_PlainQueryAccount : public CAction {
public:
    int GetActionType() override { return 31; }
    int GetReplyCode() override { return 4; }
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
};

/** Opens a data distribution handle (type 100); the server answers nothing. */
class CAction_DdsOpen : public CAction {
public:
    int GetActionType() override { return 100; }
    int GetReplyCode() override { return 14; }
    CString m_handle;  ///< The handle name, written twice in the line.
};

/** Keep-alive (type 101); the server answers nothing, so a blocking ping always ends at the time limit. */
class CAction_Ping : public CAction {
public:
    int GetActionType() override { return 101; }
    int GetReplyCode() override { return 14; }
};

// ---- orders ----

/** Order calculation (type 18): margin and commission of an order not placed (GetCommission). A rejected-order image also answers it. */
class CAction_CalcOrder : public CAction {
public:
    int GetActionType() override { return 18; }
    int GetReplyCode() override { return 13; }
    CString m_tag0;     ///< Tag 0: the contract.
    CString m_tag3;     ///< Tag 3: the price, as text.
    int m_tag4 = 0;     ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    int m_tag11 = 0;    ///< Tag 11: the side, 0 buy, 1 sell.
};

/** New order (type 19). Answered by the first image of a new order (GetOrder) or a rejected-order image (GetErrorOrder). */
class CAction_AddOrder : public CAction {
public:
    int GetActionType() override { return 19; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;     ///< Tag 0: the contract.
    CString m_tag3;     ///< Tag 3: the price, as text.
    CString m_tag4;     ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag11;    ///< Tag 11: the side, 0 buy, 1 sell.
    int m_tag40 = 0;  ///< Tag 40: the order type, as the server defines it (the simulator: 1 market order, any other value a limit order at m_tag3).
    CString m_unused;  ///< Not read by the library.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag191;  ///< Tag 191: passed to the server as it is.
    int m_with490 = 0;  ///< Non-zero: the line ends with tag 490 = 512. 0: no tag 490.
};

/** New order with tag 41 (type 20). As CAction_AddOrder. */
class CAction_AddOrder41 : public CAction {
public:
    int GetActionType() override { return 20; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, as text (a positive multiple of the contract's tick).
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag11;  ///< Tag 11: the side, "0" buy, "1" sell.
    int m_tag40 = 0;  ///< Tag 40: the order type, as the server defines it (the simulator: 1 market order, any other value a limit order at m_tag3).
    CString m_tag41;  ///< Tag 41: passed to the server as it is.
    CString m_unused;  ///< Not read by the library.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag191;  ///< Tag 191: passed to the server as it is.
    int m_with490 = 0;  ///< Non-zero: the line ends with tag 490 = 512. 0: no tag 490.
};

/** Cancels a working order (type 21). Answered by the order's next image. */
class CAction_CancelOrder : public CAction {
public:
    int GetActionType() override { return 21; }
    int GetReplyCode() override { return 7; }
    CString m_orderId;  ///< Tag 6: the order number; while the request is in flight it is also the engine's operating order id.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
};

/** Changes a working order's quantity and price (type 22). Answered by the order's next image. */
class CAction_ChangeOrder : public CAction {
public:
    int GetActionType() override { return 22; }
    int GetReplyCode() override { return 7; }
    CString m_orderId;  ///< Tag 6: the order number; while the request is in flight it is also the engine's operating order id.
    CString m_tag3;  ///< Tag 3: the price, as text (a positive multiple of the contract's tick).
    int m_tag4 = 0;  ///< Tag 4: the quantity.
    CString m_tag41;    ///< Tag 41; "" = no tag 41 in the line.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
};

/** New order that works from a start time until an end time (type 24, condition TTS). */
class CAction_AddTTSOrder : public CAction {
public:
    int GetActionType() override { return 24; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, as text (a positive multiple of the contract's tick).
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag11;  ///< Tag 11: the side, "0" buy, "1" sell.
    CString m_actDate;  ///< ACTDATE of the condition: the day the order starts working (YYYYMMDD).
    CString m_actTime;  ///< ACTTIME of the condition: the time it starts working (HHMMSS).
    CString m_endDate;  ///< ENDDATE of the condition: the day it expires (YYYYMMDD).
    CString m_endTime;  ///< ENDTIME of the condition: the time it expires (HHMMSS).
};

/** New stop order (type 25, condition STOP): works once the price reaches m_actPrice. */
class CAction_AddStopOrder : public CAction {
public:
    int GetActionType() override { return 25; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, also the execution value of the condition.
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag11;  ///< Tag 11: the side, "0" buy, "1" sell.
    CString m_stopDir;  ///< Direction of the stop: "0" up (activates when the price rises to m_actPrice), "1" down.
    CString m_actPrice;  ///< The activation price of the stop condition (ACTUP or ACTDOWN by m_stopDir).
    CString m_toler;  ///< TOLER of the stop condition: how far the limit may go against the order; "" = none.
    CString m_trail;  ///< TRAIL of the stop condition: a distance the level keeps from the price; "" = none.
    CString m_step;  ///< STEP of the stop condition: the level follows the price in whole steps; "" = none.
};

/** One leg of an OAO chain. */
struct CAction_OAOLeg {
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, as text (a positive multiple of the contract's tick).
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_tag11;  ///< Tag 11: the side, "0" buy, "1" sell.
};

/** Three orders as one group (type 26, OAO): legs 2 and 3 work once leg 1 has filled, as an OCO pair. */
class CAction_AddOAOOrder : public CAction {
public:
    int GetActionType() override { return 26; }
    int GetReplyCode() override { return 7; }
    CAction_OAOLeg m_leg1;  ///< Leg 1: works at once.
    CAction_OAOLeg m_leg2;  ///< Leg 2: works once leg 1 has filled, paired with leg 3.
    CAction_OAOLeg m_leg3;  ///< Leg 3: works once leg 1 has filled, paired with leg 2.
    CString m_account;  ///< Tag 10: shared by all legs
    CString m_tag510;   ///< Tag 510: shared
};

/** Two orders as a pair (type 27, OCO): a limit leg and a stop leg; the first fill of one cancels the other. */
class CAction_AddOCOOrder : public CAction {
public:
    int GetActionType() override { return 27; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, also the execution value of the condition.
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag11;  ///< Tag 11: the side, "0" buy, "1" sell.
    CString m_actPrice;  ///< The activation price of the stop condition (ACTUP or ACTDOWN by m_stopDir).
    CString m_stopDir;  ///< Direction of the stop: "0" up (activates when the price rises to m_actPrice), "1" down.
    CString m_toler;  ///< TOLER of the stop condition: how far the limit may go against the order; "" = none.
};

/** Three orders as one OAO group whose legs carry stop conditions (type 28). */
class CAction_AddOAOStopOrder : public CAction {
public:
    int GetActionType() override { return 28; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, also every activation and execution value.
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag11;   ///< Tag 11: the side, "0" buy or "1" sell; also selects the conditions of the legs.
    CString m_toler1;  ///< TOLER of leg 1; "" = none.
    CString m_step;    ///< STEP of leg 2.
    CString m_toler3;  ///< TOLER of leg 3.
};

/** New stop order whose condition is built from the given items only (type 29, STOP). */
class CAction_AddStopOrder2 : public CAction {
public:
    int GetActionType() override { return 29; }
    int GetReplyCode() override { return 7; }
    CString m_tag0;  ///< Tag 0: the contract.
    CString m_tag3;  ///< Tag 3: the price, as text (a positive multiple of the contract's tick).
    CString m_tag4;  ///< Tag 4: the quantity.
    CString m_account;  ///< Tag 10: the trading account. Use an account of the logged-in user (the session reply names the first in GetSession's tag191), not the user name.
    CString m_tag510;  ///< Tag 510: the account's trading secret (PIN) the server may ask with each order; the library writes "***" in its place in every log.
    CString m_tag11;  ///< Tag 11: the side, "0" buy, "1" sell.
    CString m_stopDir;  ///< Direction of the stop: "0" up (activates when the price rises to m_actPrice), "1" down.
    CString m_actPrice;  ///< The activation price of the stop condition (ACTUP or ACTDOWN by m_stopDir).
    CString m_exePrice;  ///< The execution price (EXEUP or EXEDOWN); "" = the order's own price.
    CString m_toler;  ///< TOLER of the stop condition: how far the limit may go against the order; "" = none.
    CString m_trail;  ///< TRAIL of the stop condition: a distance the level keeps from the price; "" = none.
    CString m_step;  ///< STEP of the stop condition: the level follows the price in whole steps; "" = none.
};
