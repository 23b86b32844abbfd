#pragma once
// Typed access to the arguments of an event as a control passes them in DISPPARAMS (last
// argument first). A getter answers nullptr (or the fallback) when the argument is missing or
// of another type, so a handler never reads what the caller did not send.
#include <windows.h>
#include <oleauto.h>

#include "classlib/CString.h"

class CEventArgs
{
public:
    explicit CEventArgs(DISPPARAMS* params) : m_pParams(params) {}

    UINT GetCount() const { return m_pParams ? m_pParams->cArgs : 0; }
    // The argument at its position in the event's declaration (0 is the first).
    VARIANT* GetRaw(UINT index) const;
    // A VARIANT passed by reference (VT_VARIANT | VT_BYREF), else the argument itself.
    VARIANT* GetVariant(UINT index) const;
    VARIANT_BOOL* GetBoolRef(UINT index) const;
    long* GetLongRef(UINT index) const;
    IDispatch** GetDispatchRef(UINT index) const;
    IDispatch* GetDispatch(UINT index) const;
    // VT_BSTR, else nullptr.
    BSTR GetBstr(UINT index) const;
    // VT_I4, VT_UI4, VT_I2, VT_UI2 or by reference; else the fallback.
    long GetLong(UINT index, long fallback = 0) const;
    VARIANT_BOOL GetBool(UINT index, VARIANT_BOOL fallback = VARIANT_FALSE) const;

    // A variant's text (through a VARIANT reference too); one that is no text is converted,
    // one that cannot be gives an empty text, and so does NULL.
    static CString Text(const VARIANT* value);

private:
    DISPPARAMS* m_pParams;
};
