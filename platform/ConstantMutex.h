#pragma once

#include <mutex>

// A mutex that is constant-initialised, for process-wide objects that must
// be ready before any constructor runs (constinit). std::mutex is that on
// POSIX systems; the MinGW-w64 runtime's is not, so Windows uses a slim
// reader/writer lock (whose initial state is all zero) taken exclusively.
// Not recursive; BasicLockable and Lockable, like std::mutex.
#if defined(_WIN32)
class KxConstantMutex {
public:
    constexpr KxConstantMutex() = default;
    KxConstantMutex(const KxConstantMutex&) = delete;
    KxConstantMutex& operator=(const KxConstantMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    void* m_srw = nullptr;  // an SRWLOCK: one pointer, SRWLOCK_INIT is null
};
#else
using KxConstantMutex = std::mutex;
#endif
