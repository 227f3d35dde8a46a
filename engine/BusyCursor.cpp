#include "engine/BusyCursor.h"

#include <atomic>
#include <mutex>

#include "engine/ForcedUnwind.h"
#include "kestrix/Kestrix.h"

namespace {

struct BusyHook {
    void (*hook)(int busy, void* context) = nullptr;
    void* context = nullptr;
};

std::mutex g_hookLock;
BusyHook g_busyHook;  // g_hookLock
// Whether a hook was ever registered: until then every blocking call skips
// the process-wide lock. Set under g_hookLock, before the hook is stored.
std::atomic<bool> g_hookEverSet{false};

BusyHook CurrentHook() {
    if (!g_hookEverSet.load(std::memory_order_acquire)) return BusyHook{};
    std::lock_guard<std::mutex> guard(g_hookLock);
    return g_busyHook;
}

KX_CATCHES_FORCED_UNWIND void CallHook(void (*hook)(int, void*), int busy, void* context) {
    if (hook == nullptr) return;
    try {
        hook(busy, context);
    } KX_LET_FORCED_UNWIND_THROUGH catch (...) {
        // The host's indicator failing does not fail the call around it.
    }
}

}  // namespace

void CKestrix::SetBusyCursorHook(void (*hook)(int busy, void* context), void* context) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hookEverSet.store(true, std::memory_order_release);
    g_busyHook = BusyHook{hook, context};
}

CBusyCursor::CBusyCursor() {
    const BusyHook current = CurrentHook();
    m_hook = current.hook;
    m_context = current.context;
    CallHook(m_hook, 1, m_context);
}

CBusyCursor::~CBusyCursor() { CallHook(m_hook, 0, m_context); }
