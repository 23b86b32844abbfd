#pragma once
// The child window that hosts the WebBrowser control for the login dialog: the control's set-up
// from the settings of section "ie", navigation with the library's user agent, and the
// control's life and events passed to the owner through IKvNotifyEvents. The same object is
// the document host and command target of its pages, the MIME filter's registering part and a
// client of the accelerator registry.
//
// Lives as a member of its owner; the COM count starts at the owner's reference, which is never
// given back, so Release never deletes it. One user-interface thread only.
#include "app/CKvException.h"
#include "classlib/classlib.h"
#include "classlib/CWebBrowser2.h"
#include "logging/basic_log.h"
#include "zel/IKvNotifyEvents.h"
#include "zel/KvHttpFile.h"
#include "zel/KvMimeFilter.h"

#include <docobj.h>
#include <mshtmhst.h>

// Not in the import libraries of the cross compiler.
// {3050F3F0-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID kIidICustomDoc = {0x3050f3f0, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
// {C4D244B0-D43E-11CF-893B-00AA00BDCE1A}
inline constexpr IID kIidIDocHostShowUI = {0xc4d244b0, 0xd43e, 0x11cf, {0x89, 0x3b, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x1a}};

class CKvWebBrowser final : public CWnd,
                            public CKvMimeFilter,
                            public IDocHostUIHandler,
                            public CKvHttpFile,
                            public IOleCommandTarget,
                            public IDocHostShowUI
{
public:
    // Creation flags.
    static constexpr DWORD kFlagShowMessages = 0x00000002;   // also: no first blank page
    static constexpr DWORD kFlagNoBlankPage = 0x00000004;
    static constexpr DWORD kFlagHScroll = 0x00100000;
    static constexpr DWORD kFlagVScroll = 0x00200000;
    static constexpr DWORD kFlagGroup = 0x00400000;
    static constexpr DWORD kFlagTabStop = 0x00800000;

    // A row of a name table; a row with an empty name ends the table.
    struct NameTableEntry
    {
        WCHAR szName[64];
        DWORD dwValue;
    };
    static const NameTableEntry* GetContextMenuNameTable();
    static const NameTableEntry* GetHostUIFlagNameTable();
    static const NameTableEntry* GetFeatureNameTable();

    // Applies the settings of section "ie" (flags, features, the emulation value).
    CKvWebBrowser();
    ~CKvWebBrowser() override;

    // S_OK; E_INVALIDARG for a NULL argument, E_HANDLE without a window object for the parent,
    // E_FAIL when the window or its control cannot be created.
    HRESULT Create(IUnknown* sink, HWND parent, const RECT* rect, LPCTSTR title, DWORD flags);
    // A blank page first (unless the creation flags say otherwise), then the URL with the
    // user agent header. E_FAIL for an empty URL, else S_OK.
    HRESULT Navigate(CString url);
    // Tells the owner, detaches the document's UI handler and releases the owner.
    void DestroyBrowser();

    void SetHostUIFlag(CString name, BOOL on);
    void SetContextMenuFlag(CString name, BOOL on);
    void SetFeature(CString name, BOOL enable);
    // Lists separated by "|"; a feature entry holding "~" anywhere disables the feature.
    void SetHostUIFlags(CString list, BOOL on);
    void SetContextMenuFlags(CString list, BOOL on);
    void SetFeatureFlags(CString list);

    DWORD GetHostUIFlags() const { return m_dwHostUIFlags; }
    DWORD GetContextMenuMask() const { return m_dwContextMenuMask; }
    DWORD GetCreationFlags() const { return m_dwCreationFlags; }
    BOOL IsPopupInSameWindow() const { return m_bPopupInSameWindow; }
    CWebBrowser2& GetBrowserControl() { return m_wndBrowser; }

    // How the control is created; tests make it fail or leave it out. NULL restores the
    // default. Returns the previous one.
    using ControlCreator = BOOL (*)(CWebBrowser2& control, LPCWSTR title, DWORD style, const RECT& rect,
                                    CWnd* parent, int id);
    static ControlCreator SetControlCreator(ControlCreator creator);

    // The control's events (DWebBrowserEvents2), as the event sink map delivers them.
    void OnBeforeNavigate2(IDispatch* source, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                           VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel);
    void OnNavigateComplete2(IDispatch* source, VARIANT* url);
    void OnDocumentComplete(IDispatch* source, VARIANT* url);
    void OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel);
    void OnStatusTextChange(BSTR text);
    void OnProgressChange(long progress, long progressMax);
    void OnClientToHostWindow(long* width, long* height);
    void OnNavigateError(IDispatch* source, VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode,
                         VARIANT_BOOL* cancel);
    void OnNewWindow3(IDispatch** newWindow, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url);

    // IUnknown, shared by every interface part.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_cRef.AddRef(); }
    // Never deletes: the owner's reference is never given back.
    ULONG STDMETHODCALLTYPE Release() override { return m_cRef.Release(); }

    // IKvNotifyStatus: the browser has no progress sink.
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override;
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override;
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override;

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                              IDispatch* object) override;
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                                     IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
    HRESULT STDMETHODCALLTYPE HideUI() override;
    HRESULT STDMETHODCALLTYPE UpdateUI() override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg, const GUID* commandGroup, DWORD commandId) override;
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* target, IDropTarget** replacement) override;
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) override;
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* object, IDataObject** replacement) override;

    // IOleCommandTarget
    HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* commandGroup, ULONG count, OLECMD commands[],
                                          OLECMDTEXT* text) override;
    HRESULT STDMETHODCALLTYPE Exec(const GUID* commandGroup, DWORD commandId, DWORD options, VARIANT* in,
                                   VARIANT* out) override;

    // IDocHostShowUI
    HRESULT STDMETHODCALLTYPE ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption, DWORD type,
                                          LPOLESTR helpFile, DWORD helpContext, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE ShowHelp(HWND window, LPOLESTR helpFile, UINT command, DWORD data, POINT mouse,
                                       IDispatch* hit) override;

    // CWnd
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override { return GetThisEventSinkMap(); }
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Runs a call into the owner. Its CKvException objects (and with libraryExpected any
    // exception object of the class library) are dropped quietly; anything else is dropped too,
    // so that nothing returns into the control or the window procedure, and logged.
    template <class Body>
    static void GuardOwnerCall(LPCWSTR handler, bool libraryExpected, Body body);

    void ApplySettings();
    void ApplyEmulationMode();
    CComPtr<IKvNotifyEvents> QueryEvents() const;
    void RegisterAccelerator(IOleInPlaceActiveObject* object);
    void UnregisterAccelerator();
    BOOL ControlWindowExists() const;
    // The host window's style (control: the control window's) by the creation flags.
    DWORD WindowStyle(bool control) const;

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnCopy(WPARAM wParam, LPARAM lParam);
    void NotifyCreated();

    // Unpack the control's arguments for the typed handlers above.
    void EventBeforeNavigate2(DISPPARAMS* params);
    void EventNavigateComplete2(DISPPARAMS* params);
    void EventDocumentComplete(DISPPARAMS* params);
    void EventWindowClosing(DISPPARAMS* params);
    void EventStatusTextChange(DISPPARAMS* params);
    void EventProgressChange(DISPPARAMS* params);
    void EventClientToHostWindow(DISPPARAMS* params);
    void EventNavigateError(DISPPARAMS* params);
    void EventNewWindow3(DISPPARAMS* params);
    void EventIgnored(DISPPARAMS* params);

    CKvRefCount m_cRef;
    DWORD m_dwContextMenuMask;
    BYTE m_bAllowCtrlN;
    BYTE m_bAllowBackspace;
    DWORD m_dwHostUIFlags;
    DWORD m_dwDoubleClick;
    CWebBrowser2 m_wndBrowser;
    DWORD m_dwCreationFlags;
    CComPtr<IUnknown> m_pEventSink;
    CString m_strTitle;
    HWND m_hWndParent;
    CWnd* m_pParentWnd;
    BOOL m_bPopupInSameWindow;
    HWND m_hWndAccelerator;     // the handle the accelerator entry was registered with
};

template <class Body>
void CKvWebBrowser::GuardOwnerCall(LPCWSTR handler, bool libraryExpected, Body body)
{
    try {
        body();
    } catch (CKvException* e) {
        e->Delete();
    } catch (CException* e) {
        if (!libraryExpected)
            BasicLog_Write(g_pBasicLog, LOG_ERR, L"CKvWebBrowser::%s: an exception of the owner was dropped", handler);
        e->Delete();
    } catch (...) {
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"CKvWebBrowser::%s: an exception of the owner was dropped", handler);
    }
}
