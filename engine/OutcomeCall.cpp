#include <chrono>
#include <cstring>

#include "engine/BusyCursor.h"
#include "engine/ComposeOnline.h"
#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/OrderWatch.h"
#include "engine/Refusal.h"
#include "engine/ReplyWait.h"
#include "platform/SpinBudget.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"

namespace {

using Clock = std::chrono::steady_clock;

void Refuse(CKestrix& engine, int type, KxRefusalReason reason, KxOutcome& outcome, bool logged) {
    if (!logged) KxRecordRefusal(engine, type, reason);
    outcome.kind = KX_OUTCOME_REFUSED;
    outcome.refusal = reason;
    std::strncpy(outcome.text, KxRefusalWords(reason), KX_OUTCOME_TEXT_SIZE - 1);
}

// The server's code and text also go into the action, as DoBlockAction leaves an error.
void CopyIntoAction(const KxOutcome& outcome, CAction& action) {
    if (outcome.kind != KX_OUTCOME_REJECTED && outcome.kind != KX_OUTCOME_SERVER_ERROR) return;
    action.m_errorCode = outcome.code;
    action.m_errorText = outcome.text;
}

int Elapsed(Clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void Run(CKestrix& engine, CEngineContext& context, CAction& action, Clock::time_point start, KxOutcome& outcome) {
    const int type = action.GetActionType();
    const Clock::time_point deadline = KxDeadlineFrom(engine, start);
    CTurnGuard turn(context.outcomeTurn);
    if (!turn.AcquireUntil(deadline)) return Refuse(engine, type, KX_REFUSAL_BUSY, outcome, false);

    KxRefusalReason why = KX_REFUSAL_NONE;
    bool offline = false;
    CString line = KxComposeWhileOnline(engine, &context, action, &why, &offline);
    if (offline) {
        outcome.kind = KX_OUTCOME_OFFLINE;
        return;
    }
    if (line.IsEmpty()) return Refuse(engine, type, why, outcome, true);
    // After StopNet or CloseSSMsock the connections may still read online,
    // but nothing received would be applied until the next Login.
    if (context.stopFlag.load() != 0) {
        outcome.kind = KX_OUTCOME_OFFLINE;
        return;
    }
    // Sent, no worker would ever apply its answer.
    if (!context.replyNotice.IsOpen()) return Refuse(engine, type, KX_REFUSAL_NOT_STARTED, outcome, false);

    CDataStore& store = CKestrixInternals::Data(engine);
    COrderWatch watch(action, store, context.storeRows);
    const KxRefusalReason full = KxSendCounted(&context, type, watch.Since(), KxConnectionFor(engine, type), line);
    if (full != KX_REFUSAL_NONE) return Refuse(engine, type, full, outcome, false);
    outcome.kind = KX_OUTCOME_NO_ANSWER;  // from here on the request may be on its way
    const KxWaitEnd end = KxWaitUntil(engine, &context, deadline, [&watch](CDataStore& s) { return watch.Ended(s); });
    watch.Read(store, end == KxWaitEnd::kStopped, outcome);
    if (outcome.kind == KX_OUTCOME_ANSWERED || outcome.kind == KX_OUTCOME_SERVER_ERROR)
        KxCopyReply(engine, &context, action, watch.Since());
    CopyIntoAction(outcome, action);
}

}  // namespace

int CKestrix::DoBlockActionOutcome(CAction& action, KxOutcome& outcome) {
    const Clock::time_point start = Clock::now();
    std::memset(&outcome, 0, sizeof outcome);
    outcome.kind = KX_OUTCOME_REFUSED;
    try {
        if (KxRefusedInsideHook("DoBlockActionOutcome", this)) {
            outcome.refusal = KX_REFUSAL_BUSY;  // the hook holds the engine's worker: no answer could come
            return outcome.kind;
        }
        CBusyCursor busy;  // cleared on every return below
        CCallInFlight inFlight;  // for the workers' spin budget
        CEngineContextPtr context = g_engineContexts.Find(this);
        if (!context) {
            Refuse(*this, action.GetActionType(), KX_REFUSAL_NOT_STARTED, outcome, false);
        } else {
            Run(*this, *context, action, start, outcome);
        }
    } catch (...) {
        // After the request went out it stays "no answer": it may be working on the server.
        if (outcome.kind != KX_OUTCOME_NO_ANSWER) {
            std::memset(&outcome, 0, sizeof outcome);
            outcome.kind = KX_OUTCOME_REFUSED;
            outcome.refusal = KX_REFUSAL_INTERNAL;
        }
    }
    outcome.elapsedMs = Elapsed(start);
    return outcome.kind;
}

int CKestrix::GetLastRefusal() {
    CEngineContextPtr context = g_engineContexts.Find(this);
    return context ? context->lastRefusal.load() : KX_REFUSAL_NONE;
}
