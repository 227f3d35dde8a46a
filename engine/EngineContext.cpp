#include "engine/EngineContext.h"

constinit CEngineContextMap g_engineContexts;

CEventPtr CEngineContext::DispatchEvent() {
    CLockGuard guard(queueLock);
    return hDispatchEvent;
}

CEngineContextPtr CEngineContextMap::Register(const void* engine, bool& created) {
    std::lock_guard<KxConstantMutex> guard(m_lock);
    if (!m_map) m_map = std::make_unique<Map>();
    CEngineContextPtr& slot = (*m_map)[engine];
    created = slot == nullptr;
    if (created) slot = std::make_shared<CEngineContext>();
    return slot;
}

CEngineContextPtr CEngineContextMap::Find(const void* engine) {
    std::lock_guard<KxConstantMutex> guard(m_lock);
    if (!m_map) return nullptr;
    auto it = m_map->find(engine);
    return it == m_map->end() ? nullptr : it->second;
}

void CEngineContextMap::Unregister(const void* engine) {
    CEngineContextPtr released;  // dropped after m_lock, in case it is the last reference
    std::lock_guard<KxConstantMutex> guard(m_lock);
    if (!m_map) return;
    auto it = m_map->find(engine);
    if (it == m_map->end()) return;
    released = std::move(it->second);
    m_map->erase(it);
}
