#pragma once
// The dialog that shows a web page in the hosted browser until the page flow is over: the
// service's authorisation page, the hidden opening of an https host, or an HTML error answer.
// It ends when a completed page's address is on its close list, an XML answer is captured,
// the page closes its window, the browser goes away, (auto-close) a page has loaded, or the
// user closes it.
//
// Lives on its caller's stack for one run; its interface parts count no references.
#include "classlib/classlib.h"
#include "classlib/CDialog.h"
#include "classlib/CStatic.h"
#include "zel/IKvNotifyEvents.h"
#include "zel/KvWebbrowser.h"

#include <vector>

class CKvLoginDlg : public CDialog, public IKvNotifyEvents, public IKvNotifyMimeEvents
{
public:
    // Results.
    static constexpr int ID_LOGIN_FINISHED = 1188;
    // Private messages: wParam a BSTR URL the message owns; wParam the result, lParam the delay.
    // From the application's range: WM_USER + n are the dialog manager's own DM_ messages.
    static constexpr UINT WM_LOGIN_NAVIGATE = WM_APP + 1;
    static constexpr UINT WM_LOGIN_DELAYED_CLOSE = WM_APP + 2;
    static constexpr LPCWSTR kCloseUrl = L"korva://close";
    // A document that completes on the close list ends the dialog this much later.
    static constexpr int kFinishDelay = 4000;
    // CloseDialog waits at most this long for a busy browser.
    static constexpr DWORD kBusyWaitLimit = 10000;
    // The hidden priming dialog ends by this timer when no page completes.
    static constexpr UINT_PTR kPrimingTimer = 1190;

    // A NULL URL or title counts as empty; an empty title becomes the host program's product
    // name. Without auto-close the user's URL cache is cleared here.
    CKvLoginDlg(CWnd* parent, LPCTSTR url, SIZE size, LPCTSTR title, BOOL resizable, BOOL mimeFilter,
                BOOL autoClose);
    ~CKvLoginDlg() override;

    // The modal run, through the modal runner: by default the class library's DoModal. Tests
    // of the dialog's callers replace the runner, so that no window opens; the runner gets the
    // constructed dialog and answers the result.
    INT_PTR DoModal() override;
    using ModalRunner = INT_PTR (*)(CKvLoginDlg& dialog);
    static ModalRunner SetModalRunner(ModalRunner runner);   // NULL restores the default
    // The class library's modal run itself, for a runner that wants the real window.
    INT_PTR RunWindowModal() { return CDialog::DoModal(); }

    // Shows the HTML in a blank page instead of a web address; before the dialog runs.
    void SetHtml(CString html);
    // Empty arguments change nothing; otherwise each non-empty one replaces its list and the
    // filter is switched on.
    void SetMimeFilter(CString mimeTypes, CString protocols);
    void AddCloseUrl(CString url);
    void Reset();
    BOOL IsCloseUrl(CString url);
    BOOL IsAutoCloseUrl(CString url);
    BOOL CheckFinished(CString url);
    // Stops the browser (waiting a bounded time while it is busy), then ends now (delay 0) or
    // hides the dialog and ends it after the delay.
    void CloseDialog(int result, int delay);
    // Deletes every cache group and every cache entry of the user's WinINet URL cache.
    static void ClearUrlCache();
    // What construction calls to clear the cache (ClearUrlCache); tests that share the cache
    // with others running beside them count instead. NULL restores the default. Returns the
    // previous one.
    using CacheClearer = void (*)();
    static CacheClearer SetCacheClearer(CacheClearer clearer);

    // Opens an https address (scheme and host) through the priming runner.
    static void PrimeHost(const CString& url);
    // The default runner: the hidden auto-closing dialog, run until it ends, at most the
    // priming lifetime.
    static void RunHiddenDialog(const CString& url);
    // Where PrimeHost runs the dialog; tests replace it. NULL restores the default. Returns
    // the previous one.
    using PrimingRunner = void (*)(const CString& url);
    static PrimingRunner SetPrimingRunner(PrimingRunner runner);
    static void SetPrimingLifetime(UINT milliseconds);   // 0 restores the default
    static UINT GetPrimingLifetime();

    // Read-only views for the callers that want them.
    const CString& GetCurrentUrl() const { return m_strCurrentUrl; }
    const CString& GetCloseList() const { return m_strCloseList; }
    const CString& GetStartUrl() const { return m_strStartUrl; }
    const CString& GetPendingHtml() const { return m_strPendingHtml; }
    const CString& GetMimeTypes() const { return m_strMimeTypes; }
    const CString& GetProtocols() const { return m_strProtocols; }
    const CString& GetTitle() const { return m_strTitle; }
    BOOL IsMimeFilterOn() const { return m_bMimeFilter; }
    BOOL IsSecure() const { return m_bSecure; }
    BOOL IsFinished() const { return m_bFinished; }
    DWORD GetStyleWord() const { return m_dwStyle; }
    IXMLDOMDocument* GetDocument() const { return m_pDocument; }
    CKvWebBrowser& GetBrowserWindow() { return m_browser; }
    // URLs posted with WM_LOGIN_NAVIGATE and not handled yet (freed when the window goes).
    size_t GetPendingNavigationCount() const { return m_postedUrls.size(); }

    // IUnknown of both parts: no reference counting.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IKvNotifyEvents
    HRESULT STDMETHODCALLTYPE NotifyBrowserCreated(HWND browserWindow, IWebBrowser2* browser) override;
    HRESULT STDMETHODCALLTYPE NotifyBrowserDestroyed(HWND browserWindow) override;
    HRESULT STDMETHODCALLTYPE NotifySecureChange(BOOL secure) override;
    HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override;
    HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                   VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) override;
    HRESULT STDMETHODCALLTYPE NotifyStatusTextChange(BSTR text) override;
    HRESULT STDMETHODCALLTYPE NotifyProgressChange(long progress, long progressMax) override;
    HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR urlContext, BSTR url, VARIANT_BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE NotifyTitleChange(BSTR title) override;
    HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) override;

    // IKvNotifyMimeEvents
    HRESULT STDMETHODCALLTYPE NotifyXMLDocument(CString url, IXMLDOMDocument* document) override;
    HRESULT STDMETHODCALLTYPE NotifyData(CString url, const BYTE* data, ULONGLONG size) override;
    HRESULT STDMETHODCALLTYPE NotifyProgress(CString url, ULONGLONG done, ULONGLONG total) override;
    HRESULT STDMETHODCALLTYPE NotifyBegin(CString url, ULONGLONG total, CStringArray* headers) override;
    HRESULT STDMETHODCALLTYPE NotifyEnd(BOOL done) override;

    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Enter does not end the dialog.
    void OnOK() override;

private:
    void ShowSecureIcon(BOOL show);
    void PlaceControls();
    void UpdateCurrentUrl(VARIANT* url);
    void LogBeforeNavigate(VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers);
    void LogDocument();
    void WritePendingHtml();
    CString MaskedStartUrlCookies() const;

    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavigateUrl(WPARAM wParam, LPARAM lParam);
    LRESULT OnDelayedClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    void FreePendingNavigations();

    CString m_strPendingHtml;
    CString m_strStartUrl;
    SIZE m_size;
    CString m_strTitle;
    BOOL m_bMimeFilter;
    CString m_strMimeTypes;
    CString m_strProtocols;
    BOOL m_bAutoClose;
    DWORD m_dwStyle;
    CStatic m_wndStatus;
    CKvWebBrowser m_browser;
    CComPtr<IWebBrowser2> m_pBrowser;
    HWND m_hWndBrowser;
    CStatic m_wndSecureIcon;
    BOOL m_bSecure;
    CComPtr<IXMLDOMDocument> m_pDocument;
    CString m_strCurrentUrl;
    CString m_strCloseList;
    BOOL m_bFinished;
    int m_nCheck;
    CBitmapHandle m_secureBitmap;
    std::vector<BSTR> m_postedUrls;     // posted with WM_LOGIN_NAVIGATE, not yet handled
};
