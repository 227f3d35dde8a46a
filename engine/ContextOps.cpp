#include "engine/ContextOps.h"

#include "engine/EngineContext.h"
#include "platform/ConnectionState.h"

void KxQueueReceivedItem(const void* engine, int connectionId, const CString& item) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    if (!context) return;
    // Appending and signalling under queueLock: the worker checks the queue and
    // resets the event under the same lock, so no item is ever left unseen.
    CLockGuard guard(context->queueLock);
    context->inboundQueue.push_back(item);
    CEvent* event = connectionId == kCurrConnection ? context->hCurrLineEvent.get() : context->hLineEvent.get();
    if (event != nullptr) event->Set();
}

int KxStopQuery(const void* engine) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    return context ? context->stopFlag.load() : 1;
}

void KxSetStopFlag(const void* engine, int value) {
    CEngineContextPtr context = g_engineContexts.Find(engine);
    if (context) context->stopFlag.store(value);
}
