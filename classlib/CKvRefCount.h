#pragma once
// The reference count of an object that implements IUnknown by hand, safe across threads.
// What the count reaching 0 means (delete, the deleting destructor, nothing) is the object's
// Release.
#include <windows.h>

class CKvRefCount
{
public:
    explicit CKvRefCount(LONG initial) noexcept : m_nCount(initial) {}

    CKvRefCount(const CKvRefCount&) = delete;
    CKvRefCount& operator=(const CKvRefCount&) = delete;

    ULONG AddRef() noexcept { return static_cast<ULONG>(::InterlockedIncrement(&m_nCount)); }
    // The count left; 0 when the last reference went.
    ULONG Release() noexcept { return static_cast<ULONG>(::InterlockedDecrement(&m_nCount)); }
    // The same, and destroy() when the last reference went.
    template <class Destroy>
    ULONG Release(Destroy&& destroy)
    {
        const ULONG left = Release();
        if (left == 0)
            destroy();
        return left;
    }

    operator LONG() const noexcept { return m_nCount; }
    void Reset(LONG count) noexcept { m_nCount = count; }

private:
    LONG m_nCount;
};
