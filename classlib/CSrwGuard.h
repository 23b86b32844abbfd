#pragma once
// Holds a slim reader/writer lock, shared or alone, for one scope.
#include <windows.h>

template <void(WINAPI* Acquire)(PSRWLOCK), void(WINAPI* Release)(PSRWLOCK)>
class CSrwGuard
{
public:
    explicit CSrwGuard(SRWLOCK& lock) : m_lock(lock) { Acquire(&m_lock); }
    ~CSrwGuard() { Release(&m_lock); }
    CSrwGuard(const CSrwGuard&) = delete;
    CSrwGuard& operator=(const CSrwGuard&) = delete;

private:
    SRWLOCK& m_lock;
};

using CSrwSharedGuard = CSrwGuard<::AcquireSRWLockShared, ::ReleaseSRWLockShared>;
using CSrwExclusiveGuard = CSrwGuard<::AcquireSRWLockExclusive, ::ReleaseSRWLockExclusive>;
