#pragma once
// The WebBrowser control as a child window: created through the control site of CWnd, with
// its events (DWebBrowserEvents2) going to the parent's event sink map under the control id.
#include <windows.h>
#include <exdisp.h>

#include "classlib/CComPtr.h"
#include "classlib/CWnd.h"

class CWebBrowser2 : public CWnd
{
public:
    CWebBrowser2() = default;

    BOOL Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, int id);

    // The control's IWebBrowser2, empty when there is no control.
    CComPtr<IWebBrowser2> GetBrowser() const;
    HRESULT Navigate(LPCWSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers);
    HRESULT GoBack();
    // The current document (a reference for the caller), nullptr when there is none.
    IDispatch* GetDocument() const;
};
