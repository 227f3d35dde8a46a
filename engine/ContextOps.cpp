#include "engine/ContextOps.h"

#include "engine/EngineContext.h"

void KxQueueReceivedItem(const void* engine, int connectionId, const CString& item) {
    if (CEngineContextPtr context = g_engineContexts.Find(engine)) context->QueueReceived(connectionId, item);
}

int KxStopQuery(const void* engine) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    return context ? context->stopFlag.load() : 1;
}

void KxSetStopFlag(const void* engine, int value) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    if (context) context->stopFlag.store(value);
}
