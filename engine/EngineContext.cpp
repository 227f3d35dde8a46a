#include "engine/EngineContext.h"

#include <algorithm>
#include <climits>

#include "logging/EventLog.h"
#include "platform/ConnectionState.h"

constinit CEngineContextMap g_engineContexts;

namespace {

CConnectionOwnerPtr FindConnectionOwner(const void* engine) { return g_engineContexts.Find(engine); }

}  // namespace

CEventPtr CEngineContext::DispatchEvent() {
    CLockGuard guard(queueLock);
    return hDispatchEvent;
}

void CEngineContext::QueueReceived(int connectionId, const CString& item) {
    // Appending and signalling under queueLock: the worker checks the queue and
    // resets the event under the same lock, so no item is ever left unseen.
    CLockGuard guard(queueLock);
    inboundQueue.push_back(item);
    CEvent* event = connectionId == kCurrConnection ? hCurrLineEvent.get() : hLineEvent.get();
    if (event != nullptr) event->Set();
}

void CEngineContext::ConnectionChanged(int connectionId, int state, int cause) {
    if (state == kNetOffline && cause == kCauseCipherFailure &&
        (connectionId == kSsmConnection || connectionId == kItsConnection)) {
        cipherFailures.fetch_add(1);
        replyNotice.Applied();  // a login waiting for its answer looks again and finds it
    }
    if (!events.Registered() && !reconnector.Enabled()) return;
    CConnectionNote note{connectionId, state, cause, 0};
    CLockGuard guard(queueLock);
    if (note.IsDrop()) note.dropNo = toldDrops.fetch_add(1) + 1;
    if (connectionNotes.size() >= CEventHookSlot::kQueueLimit) connectionNotes.pop_front();
    connectionNotes.push_back(note);
    if (hLineEvent) hLineEvent->Set();
}

void CEngineContext::SendStalled(int connectionId, size_t unsent) { PostCounted(kKxEventSendStalled, connectionId, unsent); }

void CEngineContext::MessageTooLong(int connectionId, size_t bytes) {
    // Counted before the cut message is queued: the wake after it is applied finds the count moved.
    if (connectionId == kSsmConnection) ssmMessagesTooLong.fetch_add(1);
    PostCounted(kKxEventMessageTooLong, connectionId, bytes);
}

void CEngineContext::PostCounted(int kind, int connectionId, size_t count) {
    KxEvent event{};
    event.kind = kind;
    event.connection = connectionId;
    event.count = static_cast<int>(std::min<size_t>(count, INT_MAX));
    try {
        if (events.Post(event)) WakeWorker();
    } catch (...) {
        // Out of memory: the log has the line.
    }
}

void CEngineContext::WakeWorker() {
    CLockGuard guard(queueLock);
    if (hLineEvent) hLineEvent->Set();
}

bool CEngineContext::StopRequested() { return stopFlag.load() != 0; }

void CEngineContext::RequestStop(bool stop) { SetStop(stop ? 1 : 0); }

void CEngineContext::SetStop(int value) {
    // One exchange: a HoldStop between a read and a store is never undone.
    int seen = stopFlag.load();
    while (seen != kStopHeld && seen != value && !stopFlag.compare_exchange_weak(seen, value)) {
    }
}

void CEngineContext::HoldStop() { stopFlag.store(kStopHeld); }

void CEngineContext::ReleaseStop() { stopFlag.store(1); }

void CEngineContext::Log(const char* plainText, const char* cipherText) { KxLogEventSplit(plainText, cipherText); }

bool CEngineContext::Logging() { return KxEventLoggingOn(); }

void CEngineContext::LogThen(const char* plainText, const char* cipherText, void (*then)(void* context),
                             void* context) {
    KxLogEventSplitThen(plainText, cipherText, then, context);
}

CEngineContextPtr CEngineContextMap::Register(const void* engine, bool& created) {
    KxSetConnectionOwnerLookup(FindConnectionOwner);
    std::lock_guard<KxConstantSharedMutex> guard(m_lock);
    if (!m_map) m_map = std::make_unique<Map>();
    CEngineContextPtr& slot = (*m_map)[engine];
    created = slot == nullptr;
    if (created) slot = std::make_shared<CEngineContext>();
    return slot;
}

CEngineContextPtr CEngineContextMap::Find(const void* engine) {
    std::shared_lock<KxConstantSharedMutex> guard(m_lock);
    if (!m_map) return nullptr;
    auto it = m_map->find(engine);
    return it == m_map->end() ? nullptr : it->second;
}

void CEngineContextMap::Unregister(const void* engine) {
    CEngineContextPtr released;  // dropped after m_lock, in case it is the last reference
    std::lock_guard<KxConstantSharedMutex> guard(m_lock);
    if (!m_map) return;
    auto it = m_map->find(engine);
    if (it == m_map->end()) return;
    released = std::move(it->second);
    m_map->erase(it);
}
