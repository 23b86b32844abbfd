#include "classlib/CComVariant.h"

#include "classlib/CMemoryException.h"

#include <cstring>

namespace {

void CopyOrThrow(VARIANT* target, const VARIANT* source)
{
    const HRESULT hr = ::VariantCopy(target, const_cast<VARIANT*>(source));
    if (hr == E_OUTOFMEMORY)
        AfxThrowMemoryException();
    if (FAILED(hr)) {
        target->vt = VT_ERROR;
        target->scode = hr;
    }
}

} // namespace

CComVariant::CComVariant(const VARIANT& other)
{
    ::VariantInit(this);
    CopyOrThrow(this, &other);
}

CComVariant::CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}

CComVariant::CComVariant(LPCOLESTR text)
{
    ::VariantInit(this);
    *this = text;
}

CComVariant::CComVariant(bool value) noexcept
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

CComVariant::CComVariant(int value, VARTYPE type) noexcept : CComVariant(static_cast<long>(value), type) {}

CComVariant::CComVariant(long value, VARTYPE type) noexcept
{
    vt = (type == VT_ERROR) ? VT_ERROR : VT_I4;
    lVal = value;
}

CComVariant::CComVariant(unsigned int value, VARTYPE type) noexcept
{
    vt = (type == VT_UINT) ? VT_UINT : VT_UI4;
    ulVal = value;
}

CComVariant::CComVariant(unsigned long value) noexcept
{
    vt = VT_UI4;
    ulVal = value;
}

CComVariant::CComVariant(BYTE value) noexcept
{
    vt = VT_UI1;
    bVal = value;
}

CComVariant::CComVariant(short value) noexcept
{
    vt = VT_I2;
    iVal = value;
}

CComVariant::CComVariant(LONGLONG value) noexcept
{
    vt = VT_I8;
    llVal = value;
}

CComVariant::CComVariant(ULONGLONG value) noexcept
{
    vt = VT_UI8;
    ullVal = value;
}

CComVariant::CComVariant(float value) noexcept
{
    vt = VT_R4;
    fltVal = value;
}

CComVariant::CComVariant(double value, VARTYPE type) noexcept
{
    vt = (type == VT_DATE) ? VT_DATE : VT_R8;
    dblVal = value;
}

CComVariant::CComVariant(IDispatch* value) noexcept
{
    vt = VT_DISPATCH;
    pdispVal = value;
    if (value)
        value->AddRef();
}

CComVariant::CComVariant(IUnknown* value) noexcept
{
    vt = VT_UNKNOWN;
    punkVal = value;
    if (value)
        value->AddRef();
}

CComVariant& CComVariant::operator=(const VARIANT& other)
{
    if (&other != this) {
        VARIANT copy;
        ::VariantInit(&copy);
        CopyOrThrow(&copy, &other);
        Clear();
        std::memcpy(static_cast<VARIANT*>(this), &copy, sizeof(VARIANT));
    }
    return *this;
}

CComVariant& CComVariant::operator=(const CComVariant& other)
{
    return *this = static_cast<const VARIANT&>(other);
}

CComVariant& CComVariant::operator=(LPCOLESTR text)
{
    BSTR copy = nullptr;
    if (text) {
        copy = ::SysAllocString(text);
        if (!copy)
            AfxThrowMemoryException();
    }
    Clear();
    vt = VT_BSTR;
    bstrVal = copy;
    return *this;
}

bool CComVariant::operator==(const VARIANT& other) const noexcept
{
    if (this == &other)
        return true;
    if (vt != other.vt)
        return false;
    if (vt == VT_EMPTY || vt == VT_NULL)
        return true;
    return ::VarCmp(const_cast<VARIANT*>(static_cast<const VARIANT*>(this)), const_cast<VARIANT*>(&other),
                    LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ);
}

HRESULT CComVariant::Copy(const VARIANT* source) noexcept
{
    if (!source)
        return E_POINTER;
    return ::VariantCopy(this, const_cast<VARIANT*>(source));
}

HRESULT CComVariant::Attach(VARIANT* source) noexcept
{
    if (!source)
        return E_INVALIDARG;
    if (source == this)
        return S_OK;
    const HRESULT hr = Clear();
    if (FAILED(hr))
        return hr;
    std::memcpy(static_cast<VARIANT*>(this), source, sizeof(VARIANT));
    source->vt = VT_EMPTY;
    return S_OK;
}

HRESULT CComVariant::Detach(VARIANT* target) noexcept
{
    if (!target)
        return E_POINTER;
    if (target == this)
        return S_OK;
    const HRESULT hr = ::VariantClear(target);
    if (FAILED(hr))
        return hr;
    std::memcpy(target, static_cast<VARIANT*>(this), sizeof(VARIANT));
    vt = VT_EMPTY;
    return S_OK;
}

HRESULT CComVariant::ChangeType(VARTYPE type, const VARIANT* source) noexcept
{
    VARIANT* from = const_cast<VARIANT*>(source ? source : static_cast<const VARIANT*>(this));
    return ::VariantChangeType(this, from, 0, type);
}
