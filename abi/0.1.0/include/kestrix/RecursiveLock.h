#pragma once

#include <mutex>

#include "kestrix/Export.h"

// The lock of the engine's shared records: the same thread may take it again
// while holding it. Copying a record that holds a lock gives the copy a fresh,
// unlocked lock of its own: a lock is never copied.
class CRecursiveLock {
public:
    CRecursiveLock() = default;
    CRecursiveLock(const CRecursiveLock&) {}
    CRecursiveLock& operator=(const CRecursiveLock&) { return *this; }

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

    // BasicLockable, so std::scoped_lock and std::unique_lock work too.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a CRecursiveLock for the life of the scope.
class CLockGuard {
public:
    explicit CLockGuard(CRecursiveLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CLockGuard() { m_lock.Unlock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CRecursiveLock& m_lock;
};
