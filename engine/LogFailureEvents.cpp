#include "engine/LogFailureEvents.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "logging/LogHealth.h"

namespace {

// The engines to tell. Held weakly: a gone engine is dropped on the next pass.
struct Watchers {
    std::mutex lock;  // guards contexts; a leaf, never held while posting or waking
    std::vector<std::weak_ptr<CEngineContext>> contexts;
};

Watchers& TheWatchers() {
    static Watchers watchers;
    return watchers;
}

// The logs' observer: called on the thread whose write failed, with no log
// lock held. Each engine's event is queued and its worker woken; the worker
// calls the hook. No lock of this list is held meanwhile, so a thread that
// holds an engine lock while it logs cannot be waited on here.
void TellEngines(const char* text, void* /*context*/) {
    std::vector<CEngineContextPtr> engines;
    {
        Watchers& w = TheWatchers();
        std::lock_guard<std::mutex> guard(w.lock);
        engines.reserve(w.contexts.size());
        for (const std::weak_ptr<CEngineContext>& weak : w.contexts)
            if (CEngineContextPtr context = weak.lock()) engines.push_back(std::move(context));
    }
    KxEvent event{};
    event.kind = kKxEventLogFailure;
    for (const CEngineContextPtr& context : engines)
        if (context->events.Post(event, text)) context->WakeWorker();
}

}  // namespace

void KxWatchLogFailures(const CEngineContextPtr& context) {
    Watchers& w = TheWatchers();
    bool added = false;
    {
        std::lock_guard<std::mutex> guard(w.lock);
        // Gone engines leave as others come, so the list stays as long as the
        // live ones. Compared by owner, never locked here: a context is never
        // released under the lock.
        std::erase_if(w.contexts, [](const std::weak_ptr<CEngineContext>& weak) { return weak.expired(); });
        const auto same = [&](const std::weak_ptr<CEngineContext>& weak) {
            return !weak.owner_before(context) && !context.owner_before(weak);
        };
        if (std::find_if(w.contexts.begin(), w.contexts.end(), same) == w.contexts.end()) {
            w.contexts.push_back(context);
            added = true;
        }
    }
    KxSetLogFailureObserver(TellEngines, nullptr);
    // A failure from before the engine watched (at its construction, say) is
    // told to its hook once, as the first one after would be.
    if (!added) return;
    const KxLogHealthState health = KxGetLogHealth();
    if (health.lastFailure.IsEmpty()) return;
    KxEvent event{};
    event.kind = kKxEventLogFailure;
    if (context->events.Post(event, health.lastFailure.GetString())) context->WakeWorker();
}
