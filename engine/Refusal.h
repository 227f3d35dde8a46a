#pragma once

#include <cstdint>

#include "kestrix/Outcome.h"

class CEngineContext;
class CKestrix;
class CNetConnection;
class CString;

// The words for a refusal reason, as the log and the outcome give them; never null.
const char* KxRefusalWords(int reason);

// Notes reason as engine's latest refusal, the one GetLastRefusal returns.
// Every refusal of the engine's is noted here and nowhere else: those
// recorded below and those of a blocking call made inside the event hook
// (KxRefusedInsideHook, which also gives GetRefusalReason its text).
void KxNoteRefusal(CKestrix& engine, KxRefusalReason reason);

// Records a refusal of an action of type on engine (KxNoteRefusal) and
// writes one log line naming the type and the reason. The refused value
// itself never goes into the line: it may be a secret.
void KxRecordRefusal(CKestrix& engine, int type, KxRefusalReason reason);

// The refusal a CNetConnection::SendChecked result stands for: a full send
// queue or no memory to queue; KX_REFUSAL_NONE when the line was taken or
// the connection failed (which its status shows).
KxRefusalReason KxSendRefusal(int taken);

// Hands line for an action of type to connection and answers the refusal
// its result stands for (KxSendRefusal). An order request is counted in the
// flight of context (null: none, nothing is counted) while it is handed over,
// as sent from mark (the store's KxReplyMark before it goes) when taken, and
// taken back when refused. Records nothing.
KxRefusalReason KxSendCounted(CEngineContext* context, int type, uint64_t mark, CNetConnection& connection,
                              CString& line);

// Sends line for an action of type on connection. False when the connection
// refused it whole, after recording the refusal as KxRecordRefusal does. An
// order request is counted as KxSendCounted counts it; the first form looks
// the context up for an order request.
bool KxSendOrRefuse(CKestrix& engine, int type, CNetConnection& connection, CString& line);
bool KxSendOrRefuse(CKestrix& engine, CEngineContext* context, int type, CNetConnection& connection, CString& line);
