#include "engine/EngineEvents.h"

#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/KestrixInternals.h"
#include "engine/LogFailureEvents.h"
#include "kestrix/Kestrix.h"

namespace {

void WakeWorkerOf(CKestrix* engine) {
    if (CEngineContextPtr context = g_engineContexts.Find(engine)) context->WakeWorker();
}

}  // namespace

void CKestrix::SetEventHook(KxEventHook hook, void* context) {
    try {
        CEngineContextPtr shared = g_engineContexts.Find(this);
        if (!shared) return;
        shared->events.Set(hook, context);
        if (hook != nullptr) KxWatchLogFailures(shared);
    } catch (...) {
    }
}

int CKestrix::SetReconnectPolicy(const KxReconnectPolicy& policy) {
    try {
        CEngineContextPtr context = g_engineContexts.Find(this);
        if (!context) return 0;
        return context->reconnector.SetPolicy(this, &context->events, WakeWorkerOf, policy);
    } catch (...) {
        return 0;
    }
}

const char* CKestrix::GetRefusalReason() { return KxLastRefusal(); }

void KxLoggedIn(CKestrix& engine, const CAction_CreatSession& action, const CLoginTarget& target) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context || !context->reconnector.Enabled()) return;
    context->reconnector.Remember(action, target);
    CDataStore& store = CKestrixInternals::Data(engine);
    CLockGuard guard(store.storeLock);
    store.kickOut = 0;
}
