// Windows test programs end at once on a crash, with the exception's code and
// address on standard error. Without this, an unhandled exception under Wine
// starts Wine's debugger, which can sit attached to the crashed process: a
// test shard then looks stalled until its time limit, with nothing printed.
// Linked into every program the Windows tests start (a static initializer, so
// nothing has to call it); empty elsewhere. KESTRIX_CRASH_DEBUGGER=1 in the
// environment leaves crashes to Wine's debugger, for its backtrace.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info != nullptr ? info->ExceptionRecord : nullptr;
    std::fprintf(stderr, "test program: unhandled exception 0x%08lx at %p on thread %lu; ending\n",
                 record != nullptr ? static_cast<unsigned long>(record->ExceptionCode) : 0ul,
                 record != nullptr ? record->ExceptionAddress : nullptr,
                 static_cast<unsigned long>(GetCurrentThreadId()));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

const bool kInstalled = [] {
    const char* debugger = std::getenv("KESTRIX_CRASH_DEBUGGER");
    if (debugger != nullptr && debugger[0] == '1') return false;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    return true;
}();

}  // namespace
#endif
