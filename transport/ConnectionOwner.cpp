/*
 * Holds the process-wide lookup through which connections find their owners.
 */
#include "transport/ConnectionOwner.h"

#include <atomic>

namespace {

std::atomic<KxConnectionOwnerLookup> g_ownerLookup{nullptr};

}  // namespace

KxConnectionOwnerLookup KxSetConnectionOwnerLookup(KxConnectionOwnerLookup lookup) {
    return g_ownerLookup.exchange(lookup);
}

CConnectionOwnerPtr KxFindConnectionOwner(const void* key) {
    // Loaded once, so the pointer tested is the one called even if another thread replaces it.
    KxConnectionOwnerLookup lookup = g_ownerLookup.load();
    return lookup != nullptr ? lookup(key) : nullptr;
}
