#pragma once
// Owning VARIANT: cleared (strings freed, interfaces released) on destruction and reassignment.
// Running out of memory for a string throws CMemoryException*.
#include <windows.h>
#include <oleauto.h>

class CComVariant : public tagVARIANT {
public:
    CComVariant() noexcept { ::VariantInit(this); }
    CComVariant(const VARIANT& other);
    CComVariant(const CComVariant& other);
    CComVariant(LPCOLESTR text);
    CComVariant(bool value) noexcept;
    CComVariant(int value, VARTYPE type = VT_I4) noexcept;
    CComVariant(long value, VARTYPE type = VT_I4) noexcept;
    CComVariant(unsigned int value, VARTYPE type = VT_UI4) noexcept;
    CComVariant(unsigned long value) noexcept;
    CComVariant(BYTE value) noexcept;
    CComVariant(short value) noexcept;
    CComVariant(LONGLONG value) noexcept;
    CComVariant(ULONGLONG value) noexcept;
    CComVariant(float value) noexcept;
    CComVariant(double value, VARTYPE type = VT_R8) noexcept;
    CComVariant(IDispatch* value) noexcept;
    CComVariant(IUnknown* value) noexcept;
    ~CComVariant() { Clear(); }

    CComVariant& operator=(const VARIANT& other);
    CComVariant& operator=(const CComVariant& other);
    CComVariant& operator=(LPCOLESTR text);

    bool operator==(const VARIANT& other) const noexcept;
    bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

    HRESULT Clear() noexcept { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* source) noexcept;
    HRESULT Attach(VARIANT* source) noexcept;   // takes the content over, leaving source empty
    HRESULT Detach(VARIANT* target) noexcept;   // hands the content over, leaving this empty
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr) noexcept;
};
