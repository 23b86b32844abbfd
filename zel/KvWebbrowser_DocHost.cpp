// The browser as document host and command target of its pages: host flags, context menus,
// keys, script errors and message boxes. The browser's own help and message boxes are used
// (IDocHostShowUI answers E_NOTIMPL); whether message boxes appear is decided by Exec.
#include "zel/KvWebbrowser.h"

#include "app/CKorvaZELApp.h"

namespace {

constexpr LPCWSTR kSection = L"ie";

int ReadSetting(LPCWSTR key, int defaultValue)
{
    CKorvaZELApp* app = KvGetApp();
    return app ? app->GetInt(kSection, key, defaultValue) : defaultValue;
}

void SetBoolVariant(VARIANT* out, bool value)
{
    if (!out)
        return;
    ::VariantClear(out);
    V_VT(out) = VT_BOOL;
    V_BOOL(out) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// IDocHostUIHandler

HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowContextMenu(DWORD id, POINT*, IUnknown*, IDispatch*)
{
    // S_FALSE lets the browser show its own menu; S_OK shows none.
    return (m_dwContextMenuMask & (1u << (id % 32))) ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetHostInfo(DOCHOSTUIINFO* info)
{
    if (!info)
        return E_POINTER;
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = m_dwHostUIFlags;
    info->dwDoubleClick = m_dwDoubleClick;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                                IOleInPlaceUIWindow*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::HideUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::UpdateUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::EnableModeless(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CKvWebBrowser::TranslateAccelerator(LPMSG msg, const GUID*, DWORD)
{
    if (!msg || msg->message != WM_KEYDOWN)
        return S_FALSE;
    // Ctrl+N would let the page open a browser window of its own.
    if (msg->wParam == 'N' && ::GetKeyState(VK_CONTROL) < 0)
        return m_bAllowCtrlN ? S_FALSE : S_OK;
    if (msg->wParam == VK_BACK)
        return m_bAllowBackspace ? S_FALSE : S_OK;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetDropTarget(IDropTarget*, IDropTarget**) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CKvWebBrowser::GetExternal(IDispatch** external)
{
    if (external)
        *external = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::TranslateUrl(DWORD, LPWSTR, LPWSTR*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CKvWebBrowser::FilterDataObject(IDataObject*, IDataObject** replacement)
{
    if (replacement)
        *replacement = nullptr;
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// IOleCommandTarget

HRESULT STDMETHODCALLTYPE CKvWebBrowser::QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::Exec(const GUID*, DWORD commandId, DWORD, VARIANT*, VARIANT* out)
{
    switch (commandId) {
    case OLECMDID_SHOWSCRIPTERROR:
        if (ReadSetting(L"show_script_error", 0) != 0)
            return OLECMDERR_E_NOTSUPPORTED;   // the browser shows its dialog
        SetBoolVariant(out, ReadSetting(L"running_scripts", 1) != 0);
        return S_OK;
    case OLECMDID_SHOWMESSAGE: {
        const bool show = ReadSetting(L"show_messages", (m_dwCreationFlags & kFlagShowMessages) ? 1 : 0) != 0;
        SetBoolVariant(out, show);
        return show ? OLECMDERR_E_NOTSUPPORTED : S_OK;
    }
    default:
        return OLECMDERR_E_NOTSUPPORTED;
    }
}

// ---------------------------------------------------------------------------------------------
// IDocHostShowUI

HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) { return E_NOTIMPL; }
