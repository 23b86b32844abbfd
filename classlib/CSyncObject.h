#pragma once
// Base of the objects a CSingleLock can hold.
#include <windows.h>
#include "classlib/CObject.h"

class CSyncObject : public CObject {
public:
    // TRUE when the object was acquired within the time-out.
    virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG count, LPLONG previousCount = nullptr);

protected:
    CSyncObject() = default;
};
