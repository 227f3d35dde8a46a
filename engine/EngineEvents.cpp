/*
 * Calls the host makes on an engine from its own threads, each of which looks up the engine's
 * shared context and works on that. The hook goes into the context's event slot, the reconnect
 * policy to its reconnector and the live refresh switch to its refresher. A refused policy or
 * refresh answers 0 and leaves its reason in a buffer of the calling thread, which
 * GetRefusalReason reads back. A login ends in KxLoggedIn, which hands the reconnector what it
 * needs to log in again.
 */
#include "engine/EngineEvents.h"

#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/KestrixInternals.h"
#include "engine/LogFailureEvents.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"

#include <cstdio>

namespace {

// The pointer taken here keeps the context alive through the call, even if the engine is
// unregistered meanwhile.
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
        if (!context) {
            KxNoteRefusalText("SetReconnectPolicy refused: the engine was never started");
            return 0;
        }
        const bool loggedIn = m_data.netStatus.load() == kNetOnline;
        const char* why = nullptr;
        if (context->reconnector.SetPolicy(this, &context->events, WakeWorkerOf, policy, loggedIn, KxInsideHook(),
                                           &why) == 1)
            return 1;
        // Up to 319 characters fit here, but KxNoteRefusalText keeps only the first 159.
        char line[320];
        std::snprintf(line, sizeof line, "SetReconnectPolicy refused: %s", why != nullptr ? why : "no reason");
        KxNoteRefusalText(line);
        return 0;
    } catch (...) {
        return 0;
    }
}

int CKestrix::SetLiveRefresh(bool on) {
    try {
        CEngineContextPtr context = g_engineContexts.Find(this);
        if (!context) {
            KxNoteRefusalText("SetLiveRefresh refused: the engine has no context");
            return 0;
        }
        if (context->liveRefresh.Set(this, context.get(), on)) return 1;
        KxNoteRefusalText("SetLiveRefresh refused: no thread could be started for it");
        return 0;
    } catch (...) {
        return 0;
    }
}

const char* CKestrix::GetRefusalReason() { return KxLastRefusal(); }

void KxLoggedIn(CKestrix& engine, const CAction_CreatSession& action, const CLoginTarget& target) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return;
    context->reconnector.Remember(action, target);  // also for a policy set while this session lasts
    if (!context->reconnector.Enabled()) return;
    CDataStore& store = CKestrixInternals::Data(engine);
    CLockGuard guard(store.storeLock);
    // KxPostChanges reports a kick-out only when this goes from 0 to non-zero, so clearing it also
    // lets the next one be reported.
    store.kickOut = 0;
}
