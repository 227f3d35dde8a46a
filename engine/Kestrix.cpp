#include "kestrix/Kestrix.h"

#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/Globals.h"
#include "engine/KestrixInternals.h"
#include "engine/WorkerProc.h"
#include "logging/LogSetup.h"
#include "platform/ConnectionState.h"
#include "store/DataStoreReset.h"

namespace {

constexpr int kDefaultTimeOutMs = 3500;

// Stop's work: ends reconnecting and the worker, closes the four events.
void StopEngine(CKestrix& engine, CEngineContext& context) {
    CLockGuard lifecycle(context.lifecycleLock);  // before contextLock
    context.reconnector.RequestQuit();  // Stop ends reconnecting; the policy must be set again
    // Held until the reconnecting thread is joined: its login's connects
    // would clear a plain stop flag and wait out their whole limit.
    context.HoldStop();
    context.replyNotice.Close();  // waiting calls end now, not when the worker is gone
    CEventPtr stopEvent;
    {
        CLockGuard guard(context.queueLock);
        stopEvent = context.hStopEvent;
    }
    if (stopEvent) {
        stopEvent->Set();
        KxStopWorker(CKestrixInternals::Worker(engine), context);
    }
    context.reconnector.Shutdown();  // its login, if any, gives up: the stop is held
    context.liveRefresh.Forget();    // what fills asked for is not sent on the next session
    context.ReleaseStop();
    CLockGuard contextGuard(context.contextLock);  // contextLock before queueLock
    CLockGuard queueGuard(context.queueLock);
    context.hStopEvent.reset();
    context.hLineEvent.reset();
    context.hCurrLineEvent.reset();
    context.hDispatchEvent.reset();
}

}  // namespace

CKestrix::CKestrix() : m_timeOut(kDefaultTimeOutMs), m_hWorker(nullptr), m_useCurr(0), m_netReady(1) {
    // The store and the three connections (all offline) are built as members.
    try {
        KxInitEngineLogs();  // the day's log paths; both process-wide writers point at them
    } catch (...) {
        // Without its logs the engine still works.
    }
    m_data.netStatus = kNetOffline;
    m_netReady = 1;
    bool created = false;
    g_engineContexts.Register(this, created);
    // Also when a context was left at this address: connections that do not
    // know their engine could never hand it a received item.
    m_ssm.SetEngine(this);
    m_its.SetEngine(this);
    m_curr.SetEngine(this);
    m_timeOut = kDefaultTimeOutMs;
}

CKestrix::~CKestrix() {
    // Reconnecting ends first: nothing logs in again while the engine goes.
    // The stop is held meanwhile, so a reconnect's connect gives up at once,
    // and the reply notice is closed, so its waits end now instead of after
    // their slice (a hook destroying its engine would hold the worker that long).
    CEngineContextPtr context = g_engineContexts.Find(this);
    if (context) {
        context->HoldStop();
        context->replyNotice.Close();
        context->reconnector.Shutdown();
        context->liveRefresh.Shutdown();  // its wait ends at once: the reply notice is closed
        // Destroyed from inside its own hook: the hook is never called again
        // (the worker delivers what is still queued to nobody).
        if (KxInsideHook()) context->events.Set(nullptr, nullptr);
    }
    StopNet();
    // Never refused, not even inside a hook: the engine's memory goes when
    // this returns, so its worker must be stopped or cut off by then.
    if (context) StopEngine(*this, *context);
    if (context) KxCutOffAbandonedWorkers(*context);
    // Threads that still hold the context keep it alive; no worker reaches the
    // members destroyed next.
    g_engineContexts.Unregister(this);
}

int CKestrix::Start(int mode) {
    if (KxRefusedInsideHook("Start")) return 0;
    CEngineContextPtr context = g_engineContexts.Find(this);
    if (!context) return 0;
    CLockGuard lifecycle(context->lifecycleLock);  // before contextLock
    // Never two workers on one engine: a running one is stopped, and any that
    // Stop gave up waiting for is cut off before the store is reset.
    if (m_hWorker != nullptr) Stop();
    KxCutOffAbandonedWorkers(*context);
    InitData();
    {
        CLockGuard contextGuard(context->contextLock);  // contextLock before queueLock
        CLockGuard queueGuard(context->queueLock);
        try {
            context->hStopEvent = std::make_shared<CEvent>(true);
            context->hLineEvent = std::make_shared<CEvent>(false);
            context->hCurrLineEvent = std::make_shared<CEvent>(false);
            context->hDispatchEvent = std::make_shared<CEvent>(false);
        } catch (...) {
            return 0;  // events made so far stay open; Stop closes them
        }
        context->stopFlag = 0;
        context->inboundQueue.clear();
    }
    context->replyNotice.Open();
    m_hWorker = KxStartWorker(this);  // a thread that cannot start is not reported
    m_data.netStatus = kNetOffline;
    m_netReady = 1;
    m_ssm.Setup(kSsmConnection, mode);
    m_its.Setup(kItsConnection, mode);
    m_curr.Setup(kCurrConnection, mode);
    return 1;
}

int CKestrix::Stop() {
    if (KxRefusedInsideHook("Stop")) return 0;
    CEngineContextPtr context = g_engineContexts.Find(this);
    if (!context) return 1;
    StopEngine(*this, *context);
    return 1;
}

void CKestrix::StopNet() {
    KxSetStopFlag(this, 1);
    m_its.Close();
    m_ssm.Close();
}

void CKestrix::InitData() {
    const CEngineContextPtr context = g_engineContexts.Find(this);
    if (!context) return;
    KxResetDataStore(m_data, context->storeRows);
    // What the parsers noted of the replies it emptied: rows dropped, the latest rejection.
    context->parserNotes.Reset();
    context->reloadWatch.Clear();  // a new book: no order of it is unconfirmed
}

int CKestrix::GetSSMStatu() { return m_ssm.GetStatu(); }

int CKestrix::GetITSStatu() { return m_its.GetStatu(); }

void CKestrix::SetLogFlag(int flag) { g_logFlag = flag; }
