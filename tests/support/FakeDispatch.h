#pragma once
// The IUnknown and IDispatch part of a test fake of a dual interface: counted references,
// QueryInterface for IUnknown, IDispatch and the interface itself (and whatever QueryOther
// adds), the IDispatch operations E_NOTIMPL.
#include <windows.h>
#include <ole2.h>

template <class Interface>
class FakeDispatch : public Interface
{
public:
    virtual ~FakeDispatch() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(Interface)))
            *out = static_cast<Interface*>(this);
        else if (!QueryOther(iid, out))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&refs)); }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // Test fakes live on the stack: the count is only watched, never deletes.
    LONG refs = 1;

protected:
    // Sets *out (without AddRef) for a further interface; false when there is none.
    virtual bool QueryOther(REFIID, void**) { return false; }
};
