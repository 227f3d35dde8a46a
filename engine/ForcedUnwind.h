#pragma once

// A thread the C library ends while it runs a host's callback (pthread_exit,
// a cancellation, or an interpreter at exit ending a thread that calls into
// it) unwinds with an exception that must not be swallowed: a catch (...)
// that keeps it ends the process ("exception not rethrown"). Every catch (...)
// that a host's callback can be below puts this first, so the thread ends as
// the C library meant and the engine's guards still run on the way out:
//
//     KX_CATCHES_FORCED_UNWIND void CallIt() {
//         try { hook(...); } KX_LET_FORCED_UNWIND_THROUGH catch (...) { ... }
//     }
//
// The unwinding carries no C++ object, so the sanitizer's null check would
// take the handler's reference for a null one: the functions that hold the
// handler leave that one check out.
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#define KX_LET_FORCED_UNWIND_THROUGH \
    catch (abi::__forced_unwind&) {  \
        throw;                       \
    }
#define KX_CATCHES_FORCED_UNWIND __attribute__((no_sanitize("null")))
#else
#define KX_LET_FORCED_UNWIND_THROUGH
#define KX_CATCHES_FORCED_UNWIND
#endif
