#pragma once

// A thread the C library ends while it runs a host's callback (pthread_exit,
// a cancellation, or an interpreter at exit ending a thread that calls into
// it) unwinds with an exception that must not be swallowed: a catch (...)
// that keeps it ends the process ("exception not rethrown"). Every catch (...)
// that a host's callback can be below puts this first, so the thread ends as
// the C library meant and the engine's guards still run on the way out:
//
//     try { hook(...); } KX_LET_FORCED_UNWIND_THROUGH catch (...) { ... }
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#define KX_LET_FORCED_UNWIND_THROUGH \
    catch (abi::__forced_unwind&) {  \
        throw;                       \
    }
#else
#define KX_LET_FORCED_UNWIND_THROUGH
#endif
