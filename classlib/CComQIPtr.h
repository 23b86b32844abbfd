#pragma once
// A CComPtr that fills itself by QueryInterface from whatever interface it is given.
#include "classlib/CComPtr.h"

template <typename T>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(T* other) noexcept : CComPtr<T>(other) {}
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    CComQIPtr(IUnknown* other) noexcept { Query(other); }

    CComQIPtr& operator=(T* other) noexcept { CComPtr<T>::operator=(other); return *this; }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept { CComPtr<T>::operator=(other.p); return *this; }
    CComQIPtr& operator=(IUnknown* other) noexcept { Query(other); return *this; }

private:
    void Query(IUnknown* other) noexcept
    {
        T* found = nullptr;
        if (other)
            other->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&found));
        this->Attach(found);
    }
};
