#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/BusyCursor.h"
#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/OrderWatch.h"
#include "engine/Refusal.h"
#include "engine/ReplyWait.h"
#include "engine/SpinBudget.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"
#include "store/ReplyState.h"

namespace {

// An account query may need the curr server as well (m_useCurr).
constexpr int kAccountQueryType = 7;

// SSM is asked first; both must be online whichever one the request uses.
bool SsmAndItsOnline(CKestrix& engine) { return CKestrixInternals::SsmAndItsOnline(engine); }

// The line for action when it may go out now: "" when there is none, or when
// SSM or ITS is offline (then netStatus becomes offline). context: the
// engine's (null: none).
CString ComposeWhileOnline(CKestrix& engine, CEngineContext* context, CAction& action) {
    CString line = KxComposeRequest(engine, context, action);
    if (line.IsEmpty()) return line;
    if (!SsmAndItsOnline(engine)) {
        CKestrixInternals::Data(engine).netStatus = kNetOffline;
        return CString();
    }
    return line;
}

}  // namespace

int CKestrix::DoAction(CAction& action) {
    try {
        CString line = ComposeWhileOnline(*this, g_engineContexts.Find(this).get(), action);
        if (line.IsEmpty()) return 0;
        const int type = action.GetActionType();
        if (type == kAccountQueryType && m_useCurr == 1 && m_curr.GetStatu() != kNetOnline) {
            m_data.netStatus = kNetOffline;
            return 0;
        }
        // A connection failure shows only in its status and log; a full send queue refuses.
        return KxSendOrRefuse(*this, type, KxConnectionFor(*this, type), line) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CKestrix::DoBlockAction(CAction& action) {
    try {
        if (KxRefusedInsideHook("DoBlockAction")) return 0;
        CBusyCursor busy;  // cleared on every return below
        CCallInFlight inFlight;  // for the workers' spin budget
        const auto deadline = KxDeadlineFrom(*this, std::chrono::steady_clock::now());
        // Looked up once for the whole call: the map's lock is process-wide.
        const CEngineContextPtr context = g_engineContexts.Find(this);
        CString line = ComposeWhileOnline(*this, context.get(), action);
        if (line.IsEmpty()) return 0;
        const int type = action.GetActionType();
        const int code = action.GetReplyCode();
        // Only replies applied from here on can answer this request.
        const uint64_t since = KxReplyMark(m_data);
        if (!KxSendOrRefuse(*this, type, KxConnectionFor(*this, type), line)) return 0;
        if (KxWaitForReply(*this, context.get(), code, since, deadline) != 0) return 0;
        KxCopyOrderRejection(action, m_data, since);  // the return value stays 0 for orders
        return KxCopyReply(*this, context.get(), action, since) == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CKestrix::SetTimeOut(int milliseconds) {
    // Any value is taken; a wait on another host thread reads it atomically.
    std::atomic_ref<int>(m_timeOut).store(milliseconds);
    return 0;
}
