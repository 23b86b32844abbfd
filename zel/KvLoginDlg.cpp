// The login dialog: construction and options, window and layout, the close list, the ways it
// ends, the URL cache and the hidden priming of https hosts. What it does on each notification
// of the browser is in KvLoginDlg_Events.cpp.
#include "zel/KvLoginDlg.h"

#include "logging/basic_log.h"
#include "res/resource.h"
#include "zel/KvGlobal.h"

#include <wininet.h>

namespace {

constexpr DWORD kResizableStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;   // 0x80CC0000
constexpr DWORD kFixedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;                       // 0x80C80000
constexpr DWORD kBrowserFlags = 0x00F00000;
constexpr UINT kSizeFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;
constexpr UINT kDefaultPrimingLifetime = 20000;
// A cache entry's record is far smaller; a larger reported size is not believed.
constexpr DWORD kMaxCacheEntrySize = 1024 * 1024;

using CUrlCacheFindHandle = CHandleT<HANDLE, &::FindCloseUrlCache>;

UINT g_nPrimingLifetime = kDefaultPrimingLifetime;
CKvLoginDlg::CacheClearer g_pfnCacheClearer = &CKvLoginDlg::ClearUrlCache;

INT_PTR RunRealDialog(CKvLoginDlg& dialog)
{
    return dialog.RunWindowModal();
}

CKvLoginDlg::ModalRunner g_pfnModalRunner = RunRealDialog;

CKvLoginDlg::PrimingRunner g_pfnPrimingRunner = &CKvLoginDlg::RunHiddenDialog;

bool HasStyle(HWND window, DWORD style)
{
    return window && (::GetWindowLongPtrW(window, GWL_STYLE) & style) == style;
}

void ClearCacheGroups()
{
    GROUPID group = 0;
    ::SetLastError(ERROR_SUCCESS);
    CUrlCacheFindHandle find(::FindFirstUrlCacheGroup(0, CACHEGROUP_SEARCH_ALL, nullptr, 0, &group, nullptr));
    if (!find || ::GetLastError() == ERROR_NO_MORE_ITEMS)
        return;
    while (group != 0) {
        if (!::DeleteUrlCacheGroup(group, CACHEGROUP_FLAG_FLUSHURL_ONDELETE, nullptr) &&
            ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return;
        if (!::FindNextUrlCacheGroup(find, &group, nullptr))
            return;
    }
}

// Reads the next entry into the buffer, growing it once to a reported size within the limit.
bool NextCacheEntry(HANDLE find, std::vector<BYTE>& buffer)
{
    DWORD size = static_cast<DWORD>(buffer.size());
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    if (::FindNextUrlCacheEntryW(find, info, &size))
        return true;
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size() || size > kMaxCacheEntrySize)
        return false;
    buffer.assign(size, 0);
    info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    return ::FindNextUrlCacheEntryW(find, info, &size) != FALSE;
}

void ClearCacheEntries()
{
    DWORD size = 0;
    HANDLE probe = ::FindFirstUrlCacheEntryW(nullptr, nullptr, &size);
    if (probe) {
        ::FindCloseUrlCache(probe);
        return;
    }
    if (::GetLastError() == ERROR_NO_MORE_ITEMS || size == 0 || size > kMaxCacheEntrySize)
        return;
    std::vector<BYTE> buffer(size, 0);
    CUrlCacheFindHandle find(
        ::FindFirstUrlCacheEntryW(nullptr, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()), &size));
    if (!find)
        return;
    do {
        const auto* info = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        if (info->lpszSourceUrlName)
            ::DeleteUrlCacheEntryW(info->lpszSourceUrlName);
    } while (NextCacheEntry(find, buffer));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and options

CKvLoginDlg::CKvLoginDlg(CWnd* parent, LPCTSTR url, SIZE size, LPCTSTR title, BOOL resizable, BOOL mimeFilter,
                         BOOL autoClose)
    : CDialog(IDD_LOGIN, parent), m_strStartUrl(url ? url : L""), m_size(size), m_strTitle(title ? title : L""),
      m_bMimeFilter(mimeFilter), m_bAutoClose(autoClose), m_dwStyle(0), m_hWndBrowser(nullptr), m_bSecure(FALSE),
      m_bFinished(FALSE), m_nCheck(0)
{
    Reset();
    if (m_strTitle.IsEmpty())
        m_strTitle = GetProductName(GetExeFilePath());
    m_dwStyle = resizable ? kResizableStyle : kFixedStyle;
    // The service's earlier session goes with the cache, so that the user signs in afresh.
    if (!m_bAutoClose)
        g_pfnCacheClearer();
    if (mimeFilter)
        SetMimeFilter(CKvMimeFilter::GetXmlMimeTypes(), CKvMimeFilter::kProtocols);
}

CKvLoginDlg::~CKvLoginDlg()
{
    // While the object is whole, so that the browser's tear-down finds its owner intact.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    FreePendingNavigations();
    if (m_bMimeFilter)
        m_browser.Unregister();
    m_pDocument.Release();
    m_pBrowser.Release();
}

INT_PTR CKvLoginDlg::DoModal()
{
    return g_pfnModalRunner(*this);
}

CKvLoginDlg::ModalRunner CKvLoginDlg::SetModalRunner(ModalRunner runner)
{
    const ModalRunner previous = g_pfnModalRunner;
    g_pfnModalRunner = runner ? runner : RunRealDialog;
    return previous;
}

void CKvLoginDlg::Reset()
{
    m_pBrowser.Release();
    m_hWndBrowser = nullptr;
    m_bSecure = FALSE;
    m_dwStyle = 0;
    m_bFinished = FALSE;
    AddCloseUrl(kCloseUrl);
}

void CKvLoginDlg::AddCloseUrl(CString url)
{
    if (m_strCloseList.IsEmpty()) {
        m_strCloseList = url;
    } else {
        m_strCloseList += L"\n";
        m_strCloseList += url;
    }
}

void CKvLoginDlg::SetHtml(CString html)
{
    m_strStartUrl = L"about:blank";
    m_strPendingHtml = html;
}

void CKvLoginDlg::SetMimeFilter(CString mimeTypes, CString protocols)
{
    if (mimeTypes.IsEmpty() && protocols.IsEmpty())
        return;
    if (!mimeTypes.IsEmpty())
        m_strMimeTypes = mimeTypes;
    if (!protocols.IsEmpty())
        m_strProtocols = protocols;
    m_bMimeFilter = TRUE;
}

BOOL CKvLoginDlg::IsCloseUrl(CString url)
{
    if (m_strCloseList.IsEmpty())
        return FALSE;
    url.MakeLower();
    CStringArray entries;
    SplitString(entries, m_strCloseList, TRUE, L"\n");
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        CString entry = entries[i];
        // An empty entry would be found in every address.
        if (entry.IsEmpty())
            continue;
        entry.MakeLower();
        if (url.Find(entry) >= 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CKvLoginDlg::IsAutoCloseUrl(CString url)
{
    return m_bAutoClose && !url.IsEmpty();
}

BOOL CKvLoginDlg::CheckFinished(CString url)
{
    m_bFinished = IsCloseUrl(url) || IsAutoCloseUrl(m_strCurrentUrl);
    return m_bFinished;
}

// ---------------------------------------------------------------------------------------------
// Window and layout

const AFX_MSGMAP* CKvLoginDlg::GetThisMessageMap()
{
    using T = CKvLoginDlg;
    static const AFX_MSGMAP_ENTRY entries[] = {
        AfxMessageEntry<T, &T::OnSize>(WM_SIZE),
        AfxMessageEntry<T, &T::OnShowWindow>(WM_SHOWWINDOW),
        AfxMessageEntry<T, &T::OnClose>(WM_CLOSE),
        AfxMessageEntry<T, &T::OnClose>(WM_COMMAND, IDCLOSE),
        AfxMessageEntry<T, &T::OnNavigateUrl>(WM_LOGIN_NAVIGATE),
        AfxMessageEntry<T, &T::OnDelayedClose>(WM_LOGIN_DELAYED_CLOSE),
        AfxMessageEntry<T, &T::OnTimer>(WM_TIMER),
        AfxMessageEntry<T, &T::OnDestroy>(WM_DESTROY),
    };
    return AfxMessageMapOf<CKvLoginDlg, CDialog>(entries);
}

void CKvLoginDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOGIN_SECURE_MARK, m_wndSecureIcon);
    DDX_Control(dx, IDC_LOGIN_STATUS, m_wndStatus);
    DDX_Check(dx, IDC_LOGIN_CHECK, m_nCheck);
}

BOOL CKvLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(m_dwStyle));
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    SetWindowPos(nullptr, 0, 0, m_size.cx, m_size.cy, kSizeFlags);
    CenterWindow(GetParent());

    if (const HWND frame = ::GetDlgItem(m_hWnd, IDC_LOGIN_BROWSER_FRAME)) {
        RECT rect = {};
        ::GetWindowRect(frame, &rect);
        ScreenToClient(&rect);
        IUnknown* sink = static_cast<IKvNotifyEvents*>(this);
        if (FAILED(m_browser.Create(sink, m_hWnd, &rect, m_strTitle, kBrowserFlags)))
            EndDialog(-1);
    }

    m_secureBitmap.Attach(static_cast<HBITMAP>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_SECURE_PAGE),
                                                             IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS)));
    if (m_secureBitmap)
        m_wndSecureIcon.SetBitmap(m_secureBitmap);

    m_wndStatus.ShowWindow(SW_SHOWNORMAL);
    // The mark claims a secure page: none is known before a navigation reports one.
    ShowSecureIcon(m_bSecure);
    if (const HWND check = ::GetDlgItem(m_hWnd, IDC_LOGIN_CHECK))
        ::ShowWindow(check, SW_HIDE);
    if (const HWND close = ::GetDlgItem(m_hWnd, IDCLOSE))
        ::ShowWindow(close, SW_HIDE);
    return TRUE;
}

void CKvLoginDlg::OnOK() {}

LRESULT CKvLoginDlg::OnShowWindow(WPARAM, LPARAM)
{
    return Default();
}

void CKvLoginDlg::ShowSecureIcon(BOOL show)
{
    if (!m_wndSecureIcon.m_hWnd)
        return;
    const bool visible = HasStyle(m_wndSecureIcon.m_hWnd, WS_VISIBLE);
    if (visible && !show)
        m_wndSecureIcon.ShowWindow(SW_HIDE);
    else if (!visible && show)
        m_wndSecureIcon.ShowWindow(SW_SHOW);
}

namespace {

// Moves a control to the rectangle (client coordinates); a control hidden before stays hidden.
void PlaceControl(HWND control, const RECT& rect)
{
    if (!control)
        return;
    const bool hidden = !HasStyle(control, WS_VISIBLE);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(control, &placement);
    placement.rcNormalPosition = rect;
    ::SetWindowPlacement(control, &placement);
    if (hidden)
        ::ShowWindow(control, SW_HIDE);
}

RECT RectOf(int left, int top, int right, int bottom)
{
    RECT rect = {left, top, right, bottom};
    return rect;
}

// The control's placement moved so that its top left corner is (left, top), or its top right
// corner when alignRight.
RECT KeepSize(HWND control, int x, int top, bool alignRight)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(control, &placement);
    const RECT& r = placement.rcNormalPosition;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    return alignRight ? RectOf(x - width, top, x, top + height) : RectOf(x, top, x + width, top + height);
}

} // namespace

LRESULT CKvLoginDlg::OnSize(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    PlaceControls();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}

void CKvLoginDlg::PlaceControls()
{
    WINDOWPLACEMENT own = {};
    if (!GetWindowPlacement(&own))
        return;
    const int width = own.rcNormalPosition.right - own.rcNormalPosition.left;
    const int height = own.rcNormalPosition.bottom - own.rcNormalPosition.top;
    const int bottom = height - 65;

    const RECT browserRect = RectOf(2, 2, width - 20, bottom);
    PlaceControl(::GetDlgItem(m_hWnd, IDC_LOGIN_BROWSER_FRAME), browserRect);
    if (m_browser.m_hWnd)
        PlaceControl(m_browser.m_hWnd, browserRect);

    if (const HWND status = ::GetDlgItem(m_hWnd, IDC_LOGIN_STATUS)) {
        const bool statusHidden = !HasStyle(status, WS_VISIBLE);
        PlaceControl(status, RectOf(2, bottom + 2, width - 8, bottom + 30));
        if (const HWND icon = ::GetDlgItem(m_hWnd, IDC_LOGIN_SECURE_MARK)) {
            PlaceControl(icon, RectOf(8, bottom + 6, 23, bottom + 26));
            if (statusHidden)
                ::ShowWindow(icon, SW_HIDE);
        }
        ShowSecureIcon(m_bSecure);
    }
    if (const HWND check = ::GetDlgItem(m_hWnd, IDC_LOGIN_CHECK))
        PlaceControl(check, KeepSize(check, 8, bottom + 6, false));
    if (const HWND close = ::GetDlgItem(m_hWnd, IDCLOSE))
        PlaceControl(close, KeepSize(close, width - 20, bottom + 4, true));
}

// ---------------------------------------------------------------------------------------------
// How it ends

void CKvLoginDlg::CloseDialog(int result, int delay)
{
    if (CComPtr<IWebBrowser2> browser = m_pBrowser) {
        browser->Stop();
        browser->Quit();
        // Messages keep flowing while the browser settles, but a browser that stays busy
        // does not hold the host.
        const DWORD start = KvSeams::TickCount();
        VARIANT_BOOL busy = VARIANT_FALSE;
        while (SUCCEEDED(browser->get_Busy(&busy)) && busy == VARIANT_TRUE &&
               KvSeams::TickCount() - start < kBusyWaitLimit) {
            MSG msg;
            if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            ::Sleep(100);
        }
    }
    if (delay == 0)
        EndDialog(result);
    else
        PostMessage(WM_LOGIN_DELAYED_CLOSE, static_cast<WPARAM>(result), static_cast<LPARAM>(delay));
}

LRESULT CKvLoginDlg::OnDelayedClose(WPARAM wParam, LPARAM lParam)
{
    ShowWindow(SW_HIDE);
    SetTimer(static_cast<UINT_PTR>(wParam), static_cast<UINT>(lParam));
    return 0;
}

LRESULT CKvLoginDlg::OnTimer(WPARAM wParam, LPARAM)
{
    Default();
    KillTimer(static_cast<UINT_PTR>(wParam));
    EndDialog(static_cast<int>(wParam));
    return 0;
}

LRESULT CKvLoginDlg::OnClose(WPARAM, LPARAM)
{
    // Enter down (or pressed since the last query): the close came with the key, not from the
    // user's intent to leave.
    if (::GetAsyncKeyState(VK_RETURN) != 0)
        return 0;
    UpdateData(TRUE);
    EndDialog(IDCLOSE);
    return 0;
}

LRESULT CKvLoginDlg::OnDestroy(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    FreePendingNavigations();
    return result;
}

void CKvLoginDlg::FreePendingNavigations()
{
    for (BSTR url : m_postedUrls)
        ::SysFreeString(url);
    m_postedUrls.clear();
}

// ---------------------------------------------------------------------------------------------
// URL cache

void CKvLoginDlg::ClearUrlCache()
{
    ClearCacheGroups();
    ClearCacheEntries();
}

CKvLoginDlg::CacheClearer CKvLoginDlg::SetCacheClearer(CacheClearer clearer)
{
    const CacheClearer previous = g_pfnCacheClearer;
    g_pfnCacheClearer = clearer ? clearer : &CKvLoginDlg::ClearUrlCache;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// https priming

CKvLoginDlg::PrimingRunner CKvLoginDlg::SetPrimingRunner(PrimingRunner runner)
{
    const PrimingRunner previous = g_pfnPrimingRunner;
    g_pfnPrimingRunner = runner ? runner : &CKvLoginDlg::RunHiddenDialog;
    return previous;
}

void CKvLoginDlg::SetPrimingLifetime(UINT milliseconds)
{
    g_nPrimingLifetime = milliseconds ? milliseconds : kDefaultPrimingLifetime;
}

UINT CKvLoginDlg::GetPrimingLifetime()
{
    return g_nPrimingLifetime;
}

void CKvLoginDlg::PrimeHost(const CString& url)
{
    g_pfnPrimingRunner(url);
}

void CKvLoginDlg::RunHiddenDialog(const CString& url)
{
    const SIZE size = {240, 240};
    CKvLoginDlg dialog(AfxGetMainWnd(), url, size, nullptr, TRUE, FALSE, TRUE);
    if (!dialog.Create(IDD_LOGIN, nullptr))
        return;
    dialog.ShowWindow(SW_HIDE);
    if (!dialog.IsEnded()) {
        // The page may never complete; the dialog ends by this timer then.
        dialog.SetTimer(kPrimingTimer, g_nPrimingLifetime);
        dialog.RunModalLoop();
    }
    dialog.DestroyWindow();
}
