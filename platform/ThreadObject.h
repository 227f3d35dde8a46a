// One object of type T for each thread that asks, made the first time it asks.
//
// On Linux it is an ordinary thread_local, destroyed as its thread ends. On
// Windows it is made once per thread and left to the process: MinGW's
// emulated thread storage can run a thread-local object's destructor after
// that storage is gone (a crash as the thread ends, seen under Wine). Use it
// only for small caches whose loss at thread exit does not matter (a few dozen
// bytes and a reference to something shared).
//
// Each type gets its own object, so give every caller a type of its own (a
// struct local to the function that uses it is enough).
#pragma once

template <typename T>
T& KxThreadObject() {
#if defined(_WIN32)
    thread_local T* perThread = nullptr;
    if (perThread == nullptr) perThread = new T();
    return *perThread;
#else
    thread_local T object;
    return object;
#endif
}
