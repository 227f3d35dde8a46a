#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/BusyCursor.h"
#include "engine/ComposeOnline.h"
#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/OrderFlight.h"
#include "engine/OrderRejection.h"
#include "engine/Refusal.h"
#include "engine/ReplyWait.h"
#include "platform/SpinBudget.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"
#include "store/ReplyState.h"

int KxSendComposed(CKestrix& engine, CAction& action, CString& line) {
    try {
        const int type = action.GetActionType();
        if (!KxCanBeAnsweredNow(engine, type)) {
            CKestrixInternals::Data(engine).netStatus = kNetOffline;
            return 0;
        }
        // A connection failure shows only in its status and log; a full send queue refuses.
        return KxSendOrRefuse(engine, type, KxConnectionFor(engine, type), line) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int KxSendNow(CKestrix& engine, CEngineContext* context, CAction& action, KxCurrCheck curr) {
    try {
        // The compose has checked that the request can be answered now.
        CString line = KxComposeWhileOnline(engine, context, action, nullptr, nullptr, curr);
        if (line.IsEmpty()) return 0;
        const int type = action.GetActionType();
        // A connection failure shows only in its status and log; a full send queue refuses.
        return KxSendOrRefuse(engine, context, type, KxConnectionFor(engine, type), line) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CKestrix::DoAction(CAction& action) {
    try {
        return KxSendNow(*this, g_engineContexts.Find(this).get(), action, KxCurrCheck::kForAccountQuery);
    } catch (...) {
        return 0;
    }
}

namespace {

// A DoBlockAction's order in the engine's flight, from before its line goes
// out until the call ends on any way out. No order request, or no context:
// nothing is counted and the order is never alone.
class CAwaitedOrder {
public:
    CAwaitedOrder(CEngineContext* context, CDataStore& store, int type)
        : m_flight(context != nullptr && KxIsOrderRequest(type) ? &context->orderFlight : nullptr) {
        if (m_flight != nullptr) m_ticket = m_flight->Begin(store);
    }
    ~CAwaitedOrder() {
        if (m_flight != nullptr) m_flight->End(m_ticket);
    }
    CAwaitedOrder(const CAwaitedOrder&) = delete;
    CAwaitedOrder& operator=(const CAwaitedOrder&) = delete;

    // Whether it was the engine's only order in flight so far; ends its flight.
    bool Alone() {
        if (m_flight == nullptr) return false;
        COrderFlight* flight = m_flight;
        m_flight = nullptr;
        return flight->End(m_ticket);
    }

private:
    COrderFlight* m_flight;
    COrderFlight::CTicket m_ticket;
};

}  // namespace

int CKestrix::DoBlockAction(CAction& action) {
    try {
        if (KxRefusedInsideHook("DoBlockAction", this)) return 0;
        CBusyCursor busy;  // cleared on every return below
        CCallInFlight inFlight;  // for the workers' spin budget
        // At least one 3.5 s slice, as this call has always waited (the outcome call's limit is exact).
        const auto deadline = KxLegacyDeadlineFrom(*this, std::chrono::steady_clock::now());
        // Looked up once for the whole call: the map's lock is process-wide.
        const CEngineContextPtr context = g_engineContexts.Find(this);
        // No curr check here, unlike DoAction: an account query goes to ITS and is answered there.
        CString line = KxComposeWhileOnline(*this, context.get(), action, nullptr, nullptr, KxCurrCheck::kNone);
        if (line.IsEmpty()) return 0;
        const int type = action.GetActionType();
        const int code = action.GetReplyCode();
        // Only replies applied from here on can answer this request.
        const uint64_t since = KxReplyMark(m_data);
        CAwaitedOrder awaited(context.get(), m_data, type);
        if (!KxSendOrRefuse(*this, context.get(), type, KxConnectionFor(*this, type), line)) return 0;
        if (KxWaitForReply(*this, context.get(), code, since, deadline) != 0) return 0;
        // Only a rejection that can be this order's alone; the return value stays 0 for orders.
        if (awaited.Alone()) KxCopyOwnRejection(action, m_data, context->storeRows, context->parserNotes, since, line);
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
