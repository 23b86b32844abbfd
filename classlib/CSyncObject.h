#pragma once
// Base of the class library's synchronisation objects.
#include <windows.h>

#include "classlib/CObject.h"

class CSyncObject : public CObject {
public:
    explicit CSyncObject(LPCWSTR name = nullptr) { (void)name; }
    ~CSyncObject() override
    {
        if (m_hObject)
            ::CloseHandle(m_hObject);
    }

    virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;

    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;   // stays null for objects without a kernel handle
};
