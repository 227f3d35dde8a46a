/*
 * Feeds items straight into an engine's queue and keeps one shared factory for additional parsers.
 */
#include "engine/TestQueue.h"

#include <mutex>

#include "engine/ContextOps.h"

namespace {

std::mutex g_factoryLock;
KxExtraParserFactory g_factory;  // g_factoryLock

}  // namespace

void KxTestQueueItem(CKestrix& engine, int connectionId, const CString& item) {
    KxQueueReceivedItem(&engine, connectionId, item);
}

void KxSetExtraParserFactory(KxExtraParserFactory factory) {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

std::vector<std::unique_ptr<CReplyParser>> KxMakeExtraParsers() {
    KxExtraParserFactory factory;
    {
        // Only the copy is made under the lock; the factory runs after it, so it may itself call
        // KxSetExtraParserFactory without deadlock.
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_factory;
    }
    if (!factory) return {};
    return factory();
}
