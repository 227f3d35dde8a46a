/*
 * On Windows, carries out the mutex by passing its one pointer member to the system's slim lock
 * calls.
 */
#if defined(_WIN32)
#include <windows.h>

#include "platform/ConstantMutex.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

namespace {
// Casts the member's address, so the system changes m_srw itself.
PSRWLOCK Srw(void*& lock) { return reinterpret_cast<PSRWLOCK>(&lock); }
}  // namespace

void KxConstantSharedMutex::lock() { ::AcquireSRWLockExclusive(Srw(m_srw)); }
void KxConstantSharedMutex::unlock() { ::ReleaseSRWLockExclusive(Srw(m_srw)); }
bool KxConstantSharedMutex::try_lock() { return ::TryAcquireSRWLockExclusive(Srw(m_srw)) != 0; }
void KxConstantSharedMutex::lock_shared() { ::AcquireSRWLockShared(Srw(m_srw)); }
// Pairs only with a shared lock; an exclusive one needs unlock.
void KxConstantSharedMutex::unlock_shared() { ::ReleaseSRWLockShared(Srw(m_srw)); }
bool KxConstantSharedMutex::try_lock_shared() { return ::TryAcquireSRWLockShared(Srw(m_srw)) != 0; }
#endif
