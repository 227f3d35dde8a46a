#pragma once

#include <mutex>
#include <shared_mutex>

// Mutexes that are constant-initialised, for process-wide objects that must
// be ready before any constructor runs (constinit). std::mutex and
// std::shared_mutex are that on POSIX systems; the MinGW-w64 runtime's are
// not, so Windows uses a slim reader/writer lock (whose initial state is all
// zero) for both. Not recursive.
//
//   KxConstantMutex        BasicLockable and Lockable, like std::mutex
//   KxConstantSharedMutex  also SharedLockable, like std::shared_mutex
#if defined(_WIN32)
class KxConstantSharedMutex {
public:
    constexpr KxConstantSharedMutex() = default;
    KxConstantSharedMutex(const KxConstantSharedMutex&) = delete;
    KxConstantSharedMutex& operator=(const KxConstantSharedMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();
    void lock_shared();
    void unlock_shared();
    bool try_lock_shared();

private:
    void* m_srw = nullptr;  // an SRWLOCK: one pointer, SRWLOCK_INIT is null
};
using KxConstantMutex = KxConstantSharedMutex;
#else
using KxConstantMutex = std::mutex;
using KxConstantSharedMutex = std::shared_mutex;
#endif
