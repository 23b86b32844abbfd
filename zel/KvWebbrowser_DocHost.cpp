// The browser as document host and command target of its pages. Only the places exist yet:
// every operation answers E_NOTIMPL, so the browser keeps its own behaviour.
#include "zel/KvWebbrowser.h"

HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetHostInfo(DOCHOSTUIINFO*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                                IOleInPlaceUIWindow*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::HideUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::UpdateUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::EnableModeless(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetOptionKeyPath(LPOLESTR* key, DWORD)
{
    if (key)
        *key = nullptr;
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetDropTarget(IDropTarget*, IDropTarget** replacement)
{
    if (replacement)
        *replacement = nullptr;
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetExternal(IDispatch** external)
{
    if (external)
        *external = nullptr;
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CKvWebBrowser::TranslateUrl(DWORD, LPWSTR, LPWSTR* urlOut)
{
    if (urlOut)
        *urlOut = nullptr;
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CKvWebBrowser::FilterDataObject(IDataObject*, IDataObject** replacement)
{
    if (replacement)
        *replacement = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) { return E_NOTIMPL; }
