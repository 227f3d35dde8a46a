#pragma once

#include "kestrix/RecursiveLock.h"

// A copy of field, read under lock.
template <class T>
T KxReadLocked(CRecursiveLock& lock, const T& field) {
    CLockGuard guard(lock);
    return field;
}

// Writes value into field under lock.
template <class T, class V>
void KxWriteLocked(CRecursiveLock& lock, T& field, V&& value) {
    CLockGuard guard(lock);
    field = static_cast<V&&>(value);
}
