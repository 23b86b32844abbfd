/*
 * Looks up one event argument by position and hands back its value, or a pointer into the caller's
 * storage. The typed getters go through GetVariant, which rests on GetRaw for the bounds check and
 * the reversed order. Nothing is copied or AddRef'd, so results are borrowed and last only as long
 * as the DISPPARAMS behind them.
 */
#include "classlib/CEventArgs.h"

VARIANT* CEventArgs::GetRaw(UINT index) const
{
    // The bounds test must come first: the subtraction below is unsigned and would wrap for an
    // index past the end. With cArgs 3, index 0 reads rgvarg[2] and index 2 reads rgvarg[0].
    if (!m_pParams || !m_pParams->rgvarg || index >= m_pParams->cArgs)
        return nullptr;
    return &m_pParams->rgvarg[m_pParams->cArgs - 1 - index];
}

VARIANT* CEventArgs::GetVariant(UINT index) const
{
    VARIANT* arg = GetRaw(index);
    // Only one level of reference is followed, and a null reference comes out as nullptr, which
    // the callers already test for.
    if (arg && V_VT(arg) == (VT_VARIANT | VT_BYREF))
        return V_VARIANTREF(arg);
    return arg;
}

VARIANT_BOOL* CEventArgs::GetBoolRef(UINT index) const
{
    VARIANT* arg = GetVariant(index);
    return arg && V_VT(arg) == (VT_BOOL | VT_BYREF) ? V_BOOLREF(arg) : nullptr;
}

long* CEventArgs::GetLongRef(UINT index) const
{
    VARIANT* arg = GetVariant(index);
    // VT_INT and VT_I4 are both 32 bits wide, so one accessor serves both.
    return arg && (V_VT(arg) == (VT_I4 | VT_BYREF) || V_VT(arg) == (VT_INT | VT_BYREF)) ? V_I4REF(arg) : nullptr;
}

IDispatch** CEventArgs::GetDispatchRef(UINT index) const
{
    VARIANT* arg = GetVariant(index);
    return arg && V_VT(arg) == (VT_DISPATCH | VT_BYREF) ? V_DISPATCHREF(arg) : nullptr;
}

// The pointer comes back without an AddRef, so a caller that keeps it must add its own reference.
IDispatch* CEventArgs::GetDispatch(UINT index) const
{
    VARIANT* arg = GetVariant(index);
    if (!arg)
        return nullptr;
    if (V_VT(arg) == VT_DISPATCH)
        return V_DISPATCH(arg);
    if (V_VT(arg) == (VT_DISPATCH | VT_BYREF) && V_DISPATCHREF(arg))
        return *V_DISPATCHREF(arg);
    return nullptr;
}

BSTR CEventArgs::GetBstr(UINT index) const
{
    VARIANT* arg = GetVariant(index);
    if (!arg)
        return nullptr;
    if (V_VT(arg) == VT_BSTR)
        return V_BSTR(arg);
    if (V_VT(arg) == (VT_BSTR | VT_BYREF) && V_BSTRREF(arg))
        return *V_BSTRREF(arg);
    return nullptr;
}

long CEventArgs::GetLong(UINT index, long fallback) const
{
    VARIANT* arg = GetVariant(index);
    if (!arg)
        return fallback;
    switch (V_VT(arg)) {
    case VT_I4: case VT_INT: return V_I4(arg);
    // Values above LONG_MAX turn negative: 0xFFFFFFFF comes back as -1.
    case VT_UI4: case VT_UINT: return static_cast<long>(V_UI4(arg));
    case VT_I2: return V_I2(arg);
    case VT_UI2: return V_UI2(arg);
    case VT_I4 | VT_BYREF: return V_I4REF(arg) ? *V_I4REF(arg) : fallback;
    case VT_UI4 | VT_BYREF: return V_UI4REF(arg) ? static_cast<long>(*V_UI4REF(arg)) : fallback;
    default: return fallback;
    }
}

VARIANT_BOOL CEventArgs::GetBool(UINT index, VARIANT_BOOL fallback) const
{
    VARIANT* arg = GetVariant(index);
    if (!arg)
        return fallback;
    if (V_VT(arg) == VT_BOOL)
        return V_BOOL(arg);
    if (V_VT(arg) == (VT_BOOL | VT_BYREF) && V_BOOLREF(arg))
        return *V_BOOLREF(arg);
    return fallback;
}

CString CEventArgs::Text(const VARIANT* value)
{
    if (!value)
        return CString();
    if (V_VT(value) == (VT_VARIANT | VT_BYREF))
        return Text(V_VARIANTREF(value));
    if (V_VT(value) == VT_BSTR)
        return V_BSTR(value) ? CString(V_BSTR(value)) : CString();
    VARIANT text;
    ::VariantInit(&text);
    CString result;
    // VARIANT_ALPHABOOL makes a boolean read "True" or "False" instead of -1 or 0. The conversion
    // writes to a separate variant, so the const source stays unchanged.
    if (SUCCEEDED(::VariantChangeType(&text, const_cast<VARIANT*>(value), VARIANT_ALPHABOOL, VT_BSTR)) && V_BSTR(&text))
        result = V_BSTR(&text);
    ::VariantClear(&text);
    return result;
}
