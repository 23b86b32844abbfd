// The control's events and what the owner is told of each.
#include "zel/KvWebbrowser.h"

#include "app/CKvException.h"
#include "classlib/CEventArgs.h"
#include "logging/basic_log.h"
#include "zel/KvGlobal.h"
#include "zel/XmlSecrets.h"
#include "zel/xmlhelper.h"

#include <cwchar>
#include <exdispid.h>
#include <mshtml.h>

namespace {

constexpr int kControlId = -1;


CComBSTR DocumentTitle(IDispatch* source)
{
    CComBSTR title;
    CComPtr<IWebBrowser2> browser;
    if (!source || FAILED(source->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser)
        return title;
    CComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(&document)) || !document)
        return title;
    CComPtr<IHTMLDocument2> html;
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html))) && html)
        html->get_title(&title);
    return title;
}

void AttachUIHandler(IDispatch* source, IDocHostUIHandler* handler)
{
    CComPtr<IWebBrowser2> browser;
    if (!source || FAILED(source->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser)
        return;
    CComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(&document)) || !document)
        return;
    CComPtr<ICustomDoc> custom;
    if (SUCCEEDED(document->QueryInterface(kIidICustomDoc, reinterpret_cast<void**>(&custom))) && custom)
        custom->SetUIHandler(handler);
}

// Stands in for an argument the control left out, so handlers never see NULL.
struct CEmptyVariant
{
    CEmptyVariant() { ::VariantInit(&value); }
    VARIANT* Or(VARIANT* given) { return given ? given : &value; }
    VARIANT value;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The event sink map: every event of the control id -1 that the browser handles.

const AFX_EVENTSINKMAP* CKvWebBrowser::GetThisEventSinkMap()
{
    using T = CKvWebBrowser;
    static const AFX_EVENTSINKMAP_ENTRY entries[] = {
        AfxEventEntry<T, &T::EventBeforeNavigate2>(kControlId, DISPID_BEFORENAVIGATE2),
        AfxEventEntry<T, &T::EventIgnored>(kControlId, DISPID_NEWWINDOW2),
        AfxEventEntry<T, &T::EventNavigateComplete2>(kControlId, DISPID_NAVIGATECOMPLETE2),
        AfxEventEntry<T, &T::EventDocumentComplete>(kControlId, DISPID_DOCUMENTCOMPLETE),
        AfxEventEntry<T, &T::EventWindowClosing>(kControlId, DISPID_WINDOWCLOSING),
        AfxEventEntry<T, &T::EventStatusTextChange>(kControlId, DISPID_STATUSTEXTCHANGE),
        AfxEventEntry<T, &T::EventProgressChange>(kControlId, DISPID_PROGRESSCHANGE),
        AfxEventEntry<T, &T::EventIgnored>(kControlId, DISPID_WINDOWSETWIDTH),
        AfxEventEntry<T, &T::EventIgnored>(kControlId, DISPID_WINDOWSETHEIGHT),
        AfxEventEntry<T, &T::EventClientToHostWindow>(kControlId, DISPID_CLIENTTOHOSTWINDOW),
        AfxEventEntry<T, &T::EventNavigateError>(kControlId, DISPID_NAVIGATEERROR),
        AfxEventEntry<T, &T::EventNewWindow3>(kControlId, DISPID_NEWWINDOW3),
    };
    return AfxEventSinkMapOf<T, CWnd>(entries);
}

void CKvWebBrowser::EventIgnored(DISPPARAMS*) {}

void CKvWebBrowser::EventBeforeNavigate2(DISPPARAMS* params)
{
    const CEventArgs args(params);
    CEmptyVariant url, flags, target, postData, headers;
    OnBeforeNavigate2(args.GetDispatch(0), url.Or(args.GetVariant(1)), flags.Or(args.GetVariant(2)),
                      target.Or(args.GetVariant(3)), postData.Or(args.GetVariant(4)), headers.Or(args.GetVariant(5)),
                      args.GetBoolRef(6));
}

void CKvWebBrowser::EventNavigateComplete2(DISPPARAMS* params)
{
    const CEventArgs args(params);
    CEmptyVariant url;
    OnNavigateComplete2(args.GetDispatch(0), url.Or(args.GetVariant(1)));
}

void CKvWebBrowser::EventDocumentComplete(DISPPARAMS* params)
{
    const CEventArgs args(params);
    CEmptyVariant url;
    OnDocumentComplete(args.GetDispatch(0), url.Or(args.GetVariant(1)));
}

void CKvWebBrowser::EventWindowClosing(DISPPARAMS* params)
{
    const CEventArgs args(params);
    OnWindowClosing(args.GetBool(0), args.GetBoolRef(1));
}

void CKvWebBrowser::EventStatusTextChange(DISPPARAMS* params)
{
    OnStatusTextChange(CEventArgs(params).GetBstr(0));
}

void CKvWebBrowser::EventProgressChange(DISPPARAMS* params)
{
    const CEventArgs args(params);
    OnProgressChange(args.GetLong(0), args.GetLong(1));
}

void CKvWebBrowser::EventClientToHostWindow(DISPPARAMS* params)
{
    const CEventArgs args(params);
    OnClientToHostWindow(args.GetLongRef(0), args.GetLongRef(1));
}

void CKvWebBrowser::EventNavigateError(DISPPARAMS* params)
{
    const CEventArgs args(params);
    CEmptyVariant url, target, status;
    OnNavigateError(args.GetDispatch(0), url.Or(args.GetVariant(1)), target.Or(args.GetVariant(2)),
                    status.Or(args.GetVariant(3)), args.GetBoolRef(4));
}

void CKvWebBrowser::EventNewWindow3(DISPPARAMS* params)
{
    const CEventArgs args(params);
    OnNewWindow3(args.GetDispatchRef(0), args.GetBoolRef(1), static_cast<DWORD>(args.GetLong(2)), args.GetBstr(3),
                 args.GetBstr(4));
}

// ---------------------------------------------------------------------------------------------
// Handlers

void CKvWebBrowser::OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                      VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel)
{
    GuardOwnerCall(L"OnBeforeNavigate2", false, [&] {
        if (CComPtr<IKvNotifyEvents> events = QueryEvents())
            events->NotifyBeforeNavigate(url, flags, targetFrameName, postData, headers, cancel);
    });
}

void CKvWebBrowser::OnNavigateComplete2(IDispatch*, VARIANT* url)
{
    GuardOwnerCall(L"OnNavigateComplete2", false, [&] {
        if (CComPtr<IKvNotifyEvents> events = QueryEvents())
            events->NotifyNavigateComplete(url);
    });
}

void CKvWebBrowser::OnDocumentComplete(IDispatch* source, VARIANT* url)
{
    GuardOwnerCall(L"OnDocumentComplete", false, [&] {
        CComBSTR title = DocumentTitle(source);
        // Every document, each frame's too, gets this window's document-host behaviour.
        AttachUIHandler(source, static_cast<IDocHostUIHandler*>(this));
        CComPtr<IKvNotifyEvents> events = QueryEvents();
        if (!events)
            return;
        const CString address = CEventArgs::Text(url);
        const BOOL secure = address.GetLength() >= 8 && address.Left(8).CompareNoCase(L"https://") == 0;
        events->NotifySecureChange(secure);
        if (title.Length() > 0)
            events->NotifyTitleChange(title);
        if (events->NotifyDocumentComplete(url) == S_FALSE) {
            if (CComPtr<IKvNotifyEvents> again = QueryEvents())
                again->NotifyNavigateComplete(url);
        }
    });
}

void CKvWebBrowser::OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel)
{
    GuardOwnerCall(L"OnWindowClosing", false, [&] {
        if (m_bPopupInSameWindow) {
            // The "popup" was opened in this browser: closing it goes back instead.
            if (cancel)
                *cancel = VARIANT_TRUE;
            if (ControlWindowExists()) {
                m_wndBrowser.GoBack();
                m_bPopupInSameWindow = FALSE;
            }
            return;
        }
        if (isChildWindow != VARIANT_FALSE)
            return;
        CComPtr<IKvNotifyEvents> events = QueryEvents();
        if (!events)
            return;
        const HRESULT hr = events->NotifyWindowClosing();
        if (cancel && hr == S_OK)
            *cancel = VARIANT_TRUE;
        else if (cancel && hr == S_FALSE)
            *cancel = VARIANT_FALSE;
    });
}

void CKvWebBrowser::OnStatusTextChange(BSTR text)
{
    GuardOwnerCall(L"OnStatusTextChange", true, [&] {
        if (!text)
            return;
        if (CComPtr<IKvNotifyEvents> events = QueryEvents())
            events->NotifyStatusTextChange(text);
    });
}

void CKvWebBrowser::OnProgressChange(long progress, long progressMax)
{
    GuardOwnerCall(L"OnProgressChange", true, [&] {
        if (CComPtr<IKvNotifyEvents> events = QueryEvents())
            events->NotifyProgressChange(progress, progressMax);
    });
}

void CKvWebBrowser::OnNewWindow3(IDispatch**, VARIANT_BOOL* cancel, DWORD, BSTR urlContext, BSTR url)
{
    GuardOwnerCall(L"OnNewWindow3", true, [&] {
        if (!cancel)
            return;
        *cancel = VARIANT_FALSE;
        if (CComPtr<IKvNotifyEvents> events = QueryEvents())
            events->NotifyNewWindow(urlContext, url, cancel);
        if (*cancel == VARIANT_TRUE)
            m_bPopupInSameWindow = TRUE;
    });
}

void CKvWebBrowser::OnClientToHostWindow(long* width, long* height)
{
    if (!m_hWndParent)
        return;
    if (width && height) {
        RECT client = {};
        GetClientRect(&client);
        *width = client.right - client.left;
        *height = client.bottom - client.top;
    }
    ::RedrawWindow(m_hWndParent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKvWebBrowser::OnNavigateError(IDispatch*, VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode,
                                    VARIANT_BOOL* cancel)
{
    GuardOwnerCall(L"OnNavigateError", false, [&] {
        CString address = UrlDecode(CEventArgs::Text(url));
        MaskTokenParameters(address);
        const CString frame = UrlDecode(CEventArgs::Text(targetFrameName));
        const CString status = CEventArgs::Text(statusCode);
        const long number = std::wcstol(status, nullptr, 10);
        CString line;
        line.Format(L"CKvWebBrowser::OnNavigateError\n\t url: %s\n\t target frame: %s\n\t status: %s(0x%08lx)\n\t cancel: %s\n",
                    static_cast<LPCWSTR>(address), static_cast<LPCWSTR>(frame), static_cast<LPCWSTR>(status), number,
                    (cancel && *cancel == VARIANT_TRUE) ? L"true" : L"false");
        LOG_WRITE(line);
    });
}
