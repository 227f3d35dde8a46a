/*
 * Maps refusal and outcome codes to fixed texts, and hands action lines to a connection while
 * keeping an order request's in-flight count in step with what was taken. KxSendOrRefuse reads the
 * reply mark, KxSendCounted sends the line and gives the reason, and a refusal goes on to
 * KxRecordRefusal, which stores it in the engine's context and logs it. The mark is read before
 * the send, because an answer may come while the send is still under way.
 */
#include "engine/Refusal.h"

#include <iterator>

#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/OrderFlight.h"
#include "kestrix/CString.h"
#include "kestrix/NetConnection.h"
#include "logging/EventLog.h"
#include "store/ReplyState.h"

namespace {

// Indexed by KxRefusalReason.
constexpr const char* kRefusalWords[] = {
    "not refused",
    "the type code has no request",
    "the object is not of the class its type code names",
    "a value the request needs is missing",
    "a value holds a character the request line cannot carry, or names no choice the request offers",
    "the engine is not started",
    "the engine met an internal failure",
    "another blocking call held the engine's turn for the whole time limit",
    "send queue full",
};
// Checks the table's length only: two swapped texts would still build, so entries must be kept in
// enumerator order.
static_assert(std::size(kRefusalWords) == KX_REFUSAL_SEND_QUEUE_FULL + 1);

// Indexed by KxOutcomeKind.
constexpr const char* kOutcomeWords[] = {
    "answered", "rejected", "server error", "no answer", "refused", "offline", "stopped", "partial",
};
static_assert(std::size(kOutcomeWords) == KX_OUTCOME_PARTIAL + 1);

}  // namespace

const char* KxOutcomeKindText(int kind) {
    // The table has eight entries, so kinds 0 to 7 get their text, while -1 or 8 gives "unknown"
    // instead of reading outside it.
    if (kind < 0 || kind >= static_cast<int>(std::size(kOutcomeWords))) return "unknown";
    return kOutcomeWords[kind];
}

const char* KxRefusalText(int reason) { return KxRefusalWords(reason); }

const char* KxRefusalWords(int reason) {
    if (reason < 0 || reason >= static_cast<int>(std::size(kRefusalWords))) return "unknown reason";
    return kRefusalWords[reason];
}

KxRefusalReason KxSendRefusal(int taken) {
    switch (taken) {
        case CNetConnection::kSendQueueFull: return KX_REFUSAL_SEND_QUEUE_FULL;
        case CNetConnection::kSendNoMemory: return KX_REFUSAL_INTERNAL;
        default: return KX_REFUSAL_NONE;  // taken, or a connection failure that shows in its status
    }
}

bool KxSendOrRefuse(CKestrix& engine, int type, CNetConnection& connection, CString& line) {
    // The local pointer holds the context until the inner call, which gets only the raw pointer,
    // has returned. Other types skip the lookup and pass null, as nothing is counted for them.
    const CEngineContextPtr context = KxIsOrderRequest(type) ? g_engineContexts.Find(&engine) : nullptr;
    return KxSendOrRefuse(engine, context.get(), type, connection, line);
}

KxRefusalReason KxSendCounted(CEngineContext* context, int type, uint64_t mark, CNetConnection& connection,
                              CString& line) {
    // Counted before it goes: an answer may come before SendChecked returns.
    COrderSend counted(context != nullptr && KxIsOrderRequest(type) ? &context->orderFlight : nullptr, mark);
    const KxRefusalReason why = KxSendRefusal(connection.SendChecked(line));
    if (why != KX_REFUSAL_NONE) counted.Refused();
    return why;
}

bool KxSendOrRefuse(CKestrix& engine, CEngineContext* context, int type, CNetConnection& connection, CString& line) {
    // The mark is 0 in exactly the cases where KxSendCounted passes a null flight, so the store is
    // read for counted order requests only.
    const uint64_t mark =
        context != nullptr && KxIsOrderRequest(type) ? KxReplyMark(CKestrixInternals::Data(engine)) : 0;
    const KxRefusalReason why = KxSendCounted(context, type, mark, connection, line);
    if (why == KX_REFUSAL_NONE) return true;
    KxRecordRefusal(engine, type, why);
    return false;
}

void KxNoteRefusal(CKestrix& engine, KxRefusalReason reason) {
    // Without a context for the engine the reason is not stored, and the caller is not told;
    // KxRecordRefusal still goes on to write its log line.
    if (CEngineContextPtr context = g_engineContexts.Find(&engine)) context->lastRefusal.store(reason);
}

void KxRecordRefusal(CKestrix& engine, int type, KxRefusalReason reason) {
    try {
        // Noted before the line is formatted, so a failure in formatting or logging leaves the
        // stored reason in place.
        KxNoteRefusal(engine, reason);
        CString line;
        line.Format("action type %d refused: %s", type, KxRefusalWords(reason));
        KxLogEvent(line);
    } catch (...) {
        // The refusal is still reported to the caller; only its log line is lost.
    }
}
