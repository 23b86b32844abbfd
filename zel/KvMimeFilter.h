#pragma once
// The MIME filter part of the browser host window: while a login dialog lives it would capture
// the XML answers that pages in the browser receive. The capture itself is not built yet:
// this part registers nothing, so no answer is captured and nothing reaches the owner.
#include "classlib/classlib.h"

class CKvMimeFilter
{
public:
    // The XML content types that the login dialog asks for, separated by ",", and the
    // protocols, separated by ";".
    static CString GetXmlMimeTypes();
    static constexpr LPCWSTR kProtocols = L"http;https";

    // Nothing is registered yet: E_NOTIMPL, and the part stays unregistered.
    HRESULT Register(CString mimeTypes, CString protocols);
    // E_FAIL while not registered.
    HRESULT Unregister();
    BOOL IsRegistered() const { return m_bRegistered; }

protected:
    CKvMimeFilter() = default;
    ~CKvMimeFilter();
    CKvMimeFilter(const CKvMimeFilter&) = delete;
    CKvMimeFilter& operator=(const CKvMimeFilter&) = delete;

    BOOL m_bRegistered = FALSE;
};
