#if defined(_WIN32)
#include <windows.h>

#include "platform/ConstantMutex.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

void KxConstantMutex::lock() { ::AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&m_srw)); }
void KxConstantMutex::unlock() { ::ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&m_srw)); }
bool KxConstantMutex::try_lock() { return ::TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&m_srw)) != 0; }
#endif
