#pragma once
// Owning COM interface pointer: AddRef on copy, Release on destruction.
#include <windows.h>
#include <ole2.h>
#include <memory>
#include <utility>

template <typename T>
class CComPtr {
public:
    CComPtr() noexcept : p(nullptr) {}
    CComPtr(std::nullptr_t) noexcept : p(nullptr) {}
    CComPtr(T* other) noexcept : p(other) { if (p) p->AddRef(); }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* other) noexcept
    {
        if (other)
            other->AddRef();
        T* old = p;
        p = other;
        if (old)
            old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) {
            Release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }

    operator T*() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    T* operator->() const noexcept { return p; }
    // For out-parameters: drops what is held first.
    T** operator&() noexcept { Release(); return &p; }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator==(T* other) const noexcept { return p == other; }
    bool operator!=(T* other) const noexcept { return p != other; }
    bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return p != nullptr; }

    void Release() noexcept
    {
        T* old = p;
        p = nullptr;
        if (old)
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* other) noexcept
    {
        T* old = p;
        p = other;
        if (old)
            old->Release();
    }
    // Gives the reference to the caller.
    T* Detach() noexcept
    {
        T* old = p;
        p = nullptr;
        return old;
    }
    HRESULT CopyTo(T** target) const noexcept
    {
        if (!target)
            return E_POINTER;
        *target = p;
        if (p)
            p->AddRef();
        return S_OK;
    }

    template <typename Q>
    HRESULT QueryInterface(Q** target) const noexcept
    {
        if (!target)
            return E_POINTER;
        *target = nullptr;
        if (!p)
            return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(target));
    }

    HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        Release();
        return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR progId, LPUNKNOWN outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        CLSID clsid;
        const HRESULT hr = ::CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr)) {
            Release();
            return hr;
        }
        return CoCreateInstance(clsid, outer, context);
    }

    // TRUE when both name the same COM object (compared by IUnknown identity).
    bool IsEqualObject(IUnknown* other) const noexcept
    {
        if (!p || !other)
            return p == nullptr && other == nullptr;
        CComPtr<IUnknown> mine;
        CComPtr<IUnknown> theirs;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
        return mine == theirs.p;
    }

    T* p;
};
