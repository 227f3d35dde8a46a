/*
 * Keeps one process-wide set of live engine pointers and checks calls of the C interface against
 * it. A KxCEngineUse looks its pointer up and counts itself in callsInside under one shared lock.
 * Entering, closing and leaving take the lock exclusively, so none of them can fall between that
 * look-up and the count.
 */
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "capi/Handles.h"
#include "capi/LastError.h"

// Which kx_engine pointers are live engines: a destroyed engine's pointer (or
// any other) is refused, never followed.

namespace {

struct Registry {
    std::shared_mutex lock;  // shared: a call's look-up; exclusive: create, close, destroy
    std::unordered_set<const kx_engine*> live;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry();  // never destroyed: calls at process exit still find it
    return *registry;
}

}  // namespace

int KxCNotLive(const void* handle, const char* what) {
    char reason[160];
    if (handle == nullptr) {
        std::snprintf(reason, sizeof reason, "null %s", what);
        return KxCFail(KX_E_ARGUMENT, reason);
    }
    std::snprintf(reason, sizeof reason, "not a live %s (freed already, or never made by this library)", what);
    return KxCFail(KX_E_BAD_HANDLE, reason);
}

void KxCEnterEngine(kx_engine* engine) {
    Registry& r = TheRegistry();
    std::lock_guard<std::shared_mutex> guard(r.lock);
    r.live.insert(engine);
}

bool KxCLeaveEngine(kx_engine* engine) {
    Registry& r = TheRegistry();
    std::lock_guard<std::shared_mutex> guard(r.lock);
    return r.live.erase(engine) == 1;
}

bool KxCCloseEngine(kx_engine* engine) {
    Registry& r = TheRegistry();
    std::lock_guard<std::shared_mutex> guard(r.lock);
    // Tested before engine is followed, since a pointer that is not in the set may lead to freed
    // memory.
    if (r.live.count(engine) == 0) return false;
    // exchange gives back the old value: the first destroy reads false and returns true, a second
    // reads true and returns false.
    return !engine->closing.exchange(true);
}

KxCEngineUse::KxCEngineUse(kx_engine* handle) : m_handle(handle) {
    if (handle == nullptr) return;
    Registry& r = TheRegistry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    if (r.live.count(handle) == 0) {
        m_state = kNotLive;
        return;
    }
    // A closing engine is counted too; the destructor takes that back through m_counted, whatever
    // the state.
    handle->callsInside.fetch_add(1);
    m_counted = true;
    m_state = handle->closing.load() ? kClosing : kUsable;
}

const char* KxCEngineUse::Reason() const {
    switch (m_state) {
        case kNull:
            return "null engine";
        case kNotLive:
            return "not a live engine (destroyed already, or never made by kx_engine_create)";
        case kClosing:
            return "the engine is being destroyed";
        default:
            return "";
    }
}

int KxCEngineUse::Fail() const {
    // kUsable would fall through to KX_E_STOPPED with an empty reason, so call this only on a use
    // that tested false.
    const int result = m_state == kNull ? KX_E_ARGUMENT : m_state == kNotLive ? KX_E_BAD_HANDLE : KX_E_STOPPED;
    return KxCFail(result, Reason());
}
