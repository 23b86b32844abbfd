#pragma once
// Re-entrant lock for the threads of one process. The time-out of Lock is not used: it waits.
#include <windows.h>
#include "classlib/CSyncObject.h"

class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() noexcept;
    ~CCriticalSection() override;

    BOOL Lock() noexcept;
    BOOL Lock(DWORD timeout) override;
    BOOL Unlock() override;
    using CSyncObject::Unlock;

    operator CRITICAL_SECTION*() noexcept { return &m_sect; }

    CRITICAL_SECTION m_sect;
};
