#pragma once

#include <new>

#include "kestrix/kestrix_c.h"

// The reason of the last failure of each host thread, and the guard every
// call of the C interface runs in: nothing thrown inside crosses into the host.

// Records why the calling thread's current call failed and returns result.
int KxCFail(int result, const char* reason);

// The same with a reason in two parts ("unknown field 'x'" from "unknown field", "x").
int KxCFail(int result, const char* reason, const char* detail);

// Runs body; an exception becomes the fallback value with a reason.
template <class Fallback, class Body>
auto KxCGuard(Fallback fallback, Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        KxCFail(KX_E_NO_MEMORY, "out of memory");
    } catch (...) {
        KxCFail(KX_E_FAILED, "internal failure");
    }
    return fallback;
}
