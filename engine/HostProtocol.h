#pragma once

#include <cstdint>

#include "kestrix/Actions.h"
#include "kestrix/CString.h"
#include "engine/ComposeOnline.h"
#include "kestrix/Outcome.h"

class CEngineContext;
class CKestrix;
class CNetConnection;

// The engine context's protocol handler as host threads use it. Both answer
// as if nothing was there when the engine has no context.

// The request line for action, "" when nothing is to be sent. A refusal is
// recorded and logged (KxRecordRefusal); why, when given, gets its reason.
CString KxComposeRequest(CKestrix& engine, CAction& action, KxRefusalReason* why = nullptr);

// CopyReply judged by the replies applied after since: 0 copied, 1 nothing to copy.
int KxCopyReply(CKestrix& engine, CAction& action, uint64_t since);

// The same with the engine's context already in hand (null: none), for a
// call that looks it up once: the look-up takes the process-wide map's lock.
CString KxComposeRequest(CKestrix& engine, CEngineContext* context, CAction& action, KxRefusalReason* why = nullptr);
int KxCopyReply(CKestrix& engine, CEngineContext* context, CAction& action, uint64_t since);

// Sends line, composed from action, as DoAction sends it: 1 sent, 0 when
// the request cannot be answered now (SSM or ITS offline, or an account query
// needing the curr server that is offline) or the connection refused it. For
// a caller that composed the line itself (the C interface), so that one
// request is composed once (a group takes one group identifier).
int KxSendComposed(CKestrix& engine, CAction& action, CString& line);

// Composes action and sends it now, without waiting: 1 sent, 0 when nothing
// was (refused, SSM or ITS offline, the connection refused it, or with curr
// kForAccountQuery an account query while the engine uses the curr server
// and it is offline). DoAction with kForAccountQuery; the reload with kNone,
// as DoBlockAction: its account query goes to ITS and is answered there.
int KxSendNow(CKestrix& engine, CEngineContext* context, CAction& action, KxCurrCheck curr);

// The connection a request of type goes out on: SSM for the session requests
// (1, 2, 4, 5, 6), ITS for every other type.
CNetConnection& KxConnectionFor(CKestrix& engine, int type);
// Whether a request of type goes to SSM (as KxConnectionFor chooses).
bool KxSendsToSsm(int type);
