#include "classlib/CWebBrowser2.h"

#include <exdispid.h>

BOOL CWebBrowser2::Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, int id)
{
    return CreateControl(CLSID_WebBrowser, windowName, style, rect, parent, id, &DIID_DWebBrowserEvents2);
}

CComPtr<IWebBrowser2> CWebBrowser2::GetBrowser() const
{
    CComPtr<IWebBrowser2> browser;
    if (IUnknown* control = GetControlUnknown())
        control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    return browser;
}

HRESULT CWebBrowser2::Navigate(LPCWSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                               VARIANT* headers)
{
    CComPtr<IWebBrowser2> browser = GetBrowser();
    if (!browser)
        return E_UNEXPECTED;
    BSTR address = ::SysAllocString(url ? url : L"");
    if (!address)
        return E_OUTOFMEMORY;
    const HRESULT hr = browser->Navigate(address, flags, targetFrameName, postData, headers);
    ::SysFreeString(address);
    return hr;
}

HRESULT CWebBrowser2::GoBack()
{
    CComPtr<IWebBrowser2> browser = GetBrowser();
    return browser ? browser->GoBack() : E_UNEXPECTED;
}

IDispatch* CWebBrowser2::GetDocument() const
{
    CComPtr<IWebBrowser2> browser = GetBrowser();
    IDispatch* document = nullptr;
    if (!browser || FAILED(browser->get_Document(&document)))
        return nullptr;
    return document;
}
