/*
 * Finds an engine's context by address in g_engineContexts on each call; the shared pointer it
 * gets back keeps the context alive while in use, even if the engine's entry goes away meanwhile.
 */
#include "engine/ContextOps.h"

#include "engine/EngineContext.h"

void KxQueueReceivedItem(const void* engine, int connectionId, const CString& item) {
    if (CEngineContextPtr context = g_engineContexts.Find(engine)) context->QueueReceived(connectionId, item);
}

// Any nonzero flag reads as 1, whatever value was set.
int KxStopQuery(const void* engine) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    return context == nullptr || context->stopFlag.load() != 0 ? 1 : 0;
}

void KxSetStopFlag(const void* engine, int value) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    if (context) context->SetStop(value);
}

std::shared_ptr<CStoreRows> KxStoreRowsOf(const void* engine) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    if (!context) return nullptr;
    return std::shared_ptr<CStoreRows>(context, &context->storeRows);  // shares the context's ownership
}
