// The browser host window: settings, creation, navigation, the window's messages, tear-down and
// the COM identity. The control's events are in KvWebbrowser_Events.cpp, the document host in
// KvWebbrowser_DocHost.cpp.
#include "zel/KvWebbrowser.h"

#include "app/CKorvaZELApp.h"
#include "app/CKvException.h"
#include "app/CRegistry.h"
#include "classlib/KvQueryInterface.h"
#include "logging/basic_log.h"
#include "zel/KvBrowserAccelerator.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"

#include <urlmon.h>

namespace {

constexpr LPCWSTR kSection = L"ie";
constexpr LPCWSTR kDefaultUIFlags = L"OPENNEWWIN|ENABLE_FORMS_AUTOCOMPLETE|ENABLE_REDIRECT_NOTIFICATION";
constexpr LPCWSTR kDefaultContextMenus = L"CONTEXT_MENU_ANCHOR|CONTEXT_MENU_TEXTSELECT";
constexpr LPCWSTR kDefaultEmulationKey =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr int kControlId = -1;

const CKvWebBrowser::NameTableEntry kContextMenuNames[] = {
    {L"CONTEXT_MENU_DEFAULT", 0}, {L"CONTEXT_MENU_IMAGE", 1},      {L"CONTEXT_MENU_CONTROL", 2},
    {L"CONTEXT_MENU_TABLE", 3},   {L"CONTEXT_MENU_TEXTSELECT", 4}, {L"CONTEXT_MENU_ANCHOR", 5},
    {L"CONTEXT_MENU_UNKNOWN", 6}, {L"", 0},
};

const CKvWebBrowser::NameTableEntry kHostUIFlagNames[] = {
    {L"DIALOG", 0x00000001},
    {L"DISABLE_HELP_MENU", 0x00000002},
    {L"NO3DBORDER", 0x00000004},
    {L"SCROLL_NO", 0x00000008},
    {L"DISABLE_SCRIPT_INACTIVE", 0x00000010},
    {L"OPENNEWWIN", 0x00000020},
    {L"DISABLE_OFFSCREEN", 0x00000040},
    {L"FLAT_SCROLLBAR", 0x00000080},
    {L"DIV_BLOCKDEFAULT", 0x00000100},
    {L"ACTIVATE_CLIENTHIT_ONLY", 0x00000200},
    {L"OVERRIDEBEHAVIORFACTORY", 0x00000400},
    {L"CODEPAGELINKEDFONTS", 0x00000800},
    {L"URL_ENCODING_DISABLE_UTF8", 0x00001000},
    {L"URL_ENCODING_ENABLE_UTF8", 0x00002000},
    {L"ENABLE_FORMS_AUTOCOMPLETE", 0x00004000},
    {L"ENABLE_INPLACE_NAVIGATION", 0x00010000},
    {L"IME_ENABLE_RECONVERSION", 0x00020000},
    {L"THEME", 0x00040000},
    {L"NOTHEME", 0x00080000},
    {L"NOPICS", 0x00100000},
    {L"NO3DOUTERBORDER", 0x00200000},
    {L"DISABLE_EDIT_NS_FIXUP", 0x00400000},
    {L"LOCAL_MACHINE_ACCESS_CHECK", 0x00800000},
    {L"DISABLE_UNTRUSTEDPROTOCOL", 0x01000000},
    {L"HOST_NAVIGATE", 0x02000000},
    {L"ENABLE_REDIRECT_NOTIFICATION", 0x04000000},
    {L"USE_WINDOWLESS_SELECTCONTROL", 0x08000000},
    {L"USE_WINDOWED_SELECTCONTROL", 0x10000000},
    {L"ENABLE_ACTIVEX_INACTIVATE_MODE", 0x20000000},
    {L"", 0},
};

const CKvWebBrowser::NameTableEntry kFeatureNames[] = {
    {L"FEATURE_OBJECT_CACHING", 0},
    {L"FEATURE_ZONE_ELEVATION", 1},
    {L"FEATURE_MIME_HANDLING", 2},
    {L"FEATURE_MIME_SNIFFING", 3},
    {L"FEATURE_WINDOW_RESTRICTIONS", 4},
    {L"FEATURE_WEBOC_POPUPMANAGEMENT", 5},
    {L"FEATURE_BEHAVIORS", 6},
    {L"FEATURE_DISABLE_MK_PROTOCOL", 7},
    {L"FEATURE_LOCALMACHINE_LOCKDOWN", 8},
    {L"FEATURE_SECURITYBAND", 9},
    {L"FEATURE_RESTRICT_ACTIVEXINSTALL", 10},
    {L"FEATURE_VALIDATE_NAVIGATE_URL", 11},
    {L"FEATURE_RESTRICT_FILEDOWNLOAD", 12},
    {L"FEATURE_ADDON_MANAGEMENT", 13},
    {L"FEATURE_PROTOCOL_LOCKDOWN", 14},
    {L"FEATURE_HTTP_USERNAME_PASSWORD_DISABLE", 15},
    {L"FEATURE_SAFE_BINDTOOBJECT", 16},
    {L"FEATURE_UNC_SAVEDFILECHECK", 17},
    {L"FEATURE_GET_URL_DOM_FILEPATH_UNENCODED", 18},
    {L"FEATURE_DISABLE_NAVIGATION_SOUNDS", 21},
    {L"FEATURE_DISABLE_LEGACY_COMPRESSION", 22},
    {L"FEATURE_FORCE_ADDR_AND_STATUS", 23},
    {L"FEATURE_XMLHTTP", 24},
    {L"FEATURE_DISABLE_TELNET_PROTOCOL", 25},
    {L"FEATURE_FEEDS", 26},
    {L"FEATURE_BLOCK_INPUT_PROMPTS", 27},
    {L"FEATURE_ENTRY_COUNT", 28},
    {L"FEATURE_TABBED_BROWSING", 19},
    {L"FEATURE_SSLUX", 20},
    {L"", 0},
};

// Ordinal comparison with ASCII letters folded.
bool NamesEqual(LPCWSTR a, LPCWSTR b)
{
    auto fold = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return false;
    }
    return *a == *b;
}

// Calls visit with the value of every row whose name matches, in row order.
template <class Visit>
void ForEachMatchingRow(const CKvWebBrowser::NameTableEntry* table, const CString& name, Visit visit)
{
    if (name.IsEmpty())
        return;
    for (; table->szName[0] != L'\0'; ++table) {
        if (NamesEqual(table->szName, name))
            visit(table->dwValue);
    }
}

// The first matching row's value.
bool FindRow(const CKvWebBrowser::NameTableEntry* table, const CString& name, DWORD& value)
{
    bool found = false;
    ForEachMatchingRow(table, name, [&](DWORD rowValue) {
        if (!found)
            value = rowValue;
        found = true;
    });
    return found;
}

template <class Apply>
void ForEachListEntry(const CString& list, Apply apply)
{
    CStringArray entries;
    SplitString(entries, list, TRUE, L"|");
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        if (!entries[i].IsEmpty())
            apply(entries[i]);
    }
}

int ReadIntSetting(LPCWSTR section, LPCWSTR key, int defaultValue)
{
    CKorvaZELApp* app = KvGetApp();
    return app ? app->GetInt(section, key, defaultValue) : defaultValue;
}

BOOL CreateControlWindow(CWebBrowser2& control, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, int id)
{
    return control.Create(title, style, rect, parent, id);
}

CKvWebBrowser::ControlCreator g_pfnControlCreator = CreateControlWindow;

} // namespace

CKvWebBrowser::ControlCreator CKvWebBrowser::SetControlCreator(ControlCreator creator)
{
    const ControlCreator previous = g_pfnControlCreator;
    g_pfnControlCreator = creator ? creator : CreateControlWindow;
    return previous;
}

const CKvWebBrowser::NameTableEntry* CKvWebBrowser::GetContextMenuNameTable() { return kContextMenuNames; }
const CKvWebBrowser::NameTableEntry* CKvWebBrowser::GetHostUIFlagNameTable() { return kHostUIFlagNames; }
const CKvWebBrowser::NameTableEntry* CKvWebBrowser::GetFeatureNameTable() { return kFeatureNames; }

// ---------------------------------------------------------------------------------------------
// Construction and settings

CKvWebBrowser::CKvWebBrowser()
    : m_cRef(1), m_dwContextMenuMask(0), m_bAllowCtrlN(FALSE), m_bAllowBackspace(TRUE), m_dwHostUIFlags(0),
      m_dwDoubleClick(DOCHOSTUIDBLCLK_DEFAULT), m_dwCreationFlags(0), m_hWndParent(nullptr), m_pParentWnd(nullptr),
      m_bPopupInSameWindow(FALSE), m_hWndAccelerator(nullptr)
{
    ApplySettings();
}

void CKvWebBrowser::ApplySettings()
{
    SetHostUIFlags(KvReadSetting(kSection, L"EnableUIFlags", kDefaultUIFlags), TRUE);
    SetContextMenuFlags(KvReadSetting(kSection, L"EnableCMFlags", kDefaultContextMenus), TRUE);
    SetFeatureFlags(KvReadSetting(kSection, L"FeatureFlags", L""));
    ApplyEmulationMode();
}

void CKvWebBrowser::ApplyEmulationMode()
{
    const int mode = ReadIntSetting(kSection, L"emulation_mode", 0);
    const CString subkey = KvReadSetting(kSection, L"emulation_subkey", kDefaultEmulationKey);
    // Only the host program's own value is written or deleted.
    const CString name = GetFileNameOfPath(GetExeFilePath(), TRUE);
    if (name.IsEmpty() || subkey.IsEmpty())
        return;
    const CRegistry registry(HKEY_CURRENT_USER);
    if (mode != 0)
        registry.WriteDWORD(subkey, name, static_cast<DWORD>(mode));
    else
        registry.DeleteValue(subkey, name);
}

void CKvWebBrowser::SetHostUIFlag(CString name, BOOL on)
{
    DWORD bits = 0;
    if (!FindRow(kHostUIFlagNames, name, bits))
        return;
    m_dwHostUIFlags = on ? (m_dwHostUIFlags | bits) : (m_dwHostUIFlags & ~bits);
}

void CKvWebBrowser::SetContextMenuFlag(CString name, BOOL on)
{
    DWORD kind = 0;
    if (!FindRow(kContextMenuNames, name, kind) || kind >= 32)
        return;
    const DWORD bit = 1u << kind;
    m_dwContextMenuMask = on ? (m_dwContextMenuMask | bit) : (m_dwContextMenuMask & ~bit);
}

void CKvWebBrowser::SetFeature(CString name, BOOL enable)
{
    ForEachMatchingRow(kFeatureNames, name, [enable](DWORD feature) {
        ::CoInternetSetFeatureEnabled(static_cast<INTERNETFEATURELIST>(feature), SET_FEATURE_ON_PROCESS, enable);
    });
}

void CKvWebBrowser::SetHostUIFlags(CString list, BOOL on)
{
    ForEachListEntry(list, [this, on](const CString& name) { SetHostUIFlag(name, on); });
}

void CKvWebBrowser::SetContextMenuFlags(CString list, BOOL on)
{
    ForEachListEntry(list, [this, on](const CString& name) { SetContextMenuFlag(name, on); });
}

void CKvWebBrowser::SetFeatureFlags(CString list)
{
    ForEachListEntry(list, [this](const CString& entry) {
        CString name(entry);
        const BOOL enable = name.Find(L'~') < 0;
        name.Remove(L'~');
        SetFeature(name, enable);
    });
}

CKvWebBrowser::~CKvWebBrowser()
{
    // While the object is whole, so that the window's tear-down runs its own handlers.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    UnregisterAccelerator();
    m_pEventSink.Release();
}

// ---------------------------------------------------------------------------------------------
// Creation and navigation

HRESULT CKvWebBrowser::Create(IUnknown* sink, HWND parent, const RECT* rect, LPCTSTR title, DWORD flags)
{
    if (!sink || !parent || !rect || !title)
        return E_INVALIDARG;
    CWnd* const parentWnd = CWnd::FromHandle(parent);
    if (!parentWnd)
        return E_HANDLE;
    m_dwCreationFlags = flags;
    m_pEventSink = sink;
    m_strTitle = title;
    m_hWndParent = parent;
    m_pParentWnd = parentWnd;
    // Before the window exists: the owner registers the filter when it hears of the control.
    SetEventSink(sink);

    if (!CreateEx(0, nullptr, m_strTitle, WindowStyle(false), *rect, parent, static_cast<UINT>(kControlId))) {
        SetEventSink(nullptr);
        m_pEventSink.Release();
        return E_FAIL;
    }
    return S_OK;
}

DWORD CKvWebBrowser::WindowStyle(bool control) const
{
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (m_dwCreationFlags & kFlagTabStop)
        style |= WS_TABSTOP;
    if (m_dwCreationFlags & kFlagGroup)
        style |= WS_GROUP;
    if (control && (m_dwCreationFlags & kFlagHScroll))
        style |= WS_HSCROLL;
    if (control && (m_dwCreationFlags & kFlagVScroll))
        style |= WS_VSCROLL;
    return style;
}

LRESULT CKvWebBrowser::OnCreate(WPARAM, LPARAM)
{
    if (Default() == -1)
        return -1;
    RECT client = {};
    GetClientRect(&client);
    if (!g_pfnControlCreator(m_wndBrowser, m_strTitle, WindowStyle(true), client, this, kControlId))
        return -1;
    GuardOwnerCall(L"OnCreate", false, [this] { NotifyCreated(); });
    return 0;
}

void CKvWebBrowser::NotifyCreated()
{
    CComPtr<IWebBrowser2> browser = m_wndBrowser.GetBrowser();
    if (CComPtr<IKvNotifyEvents> events = QueryEvents())
        events->NotifyBrowserCreated(m_hWnd, browser);
    CComPtr<IOleInPlaceActiveObject> active;
    if (IUnknown* control = m_wndBrowser.GetControlUnknown())
        control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active));
    if (active)
        RegisterAccelerator(active);
}

void CKvWebBrowser::RegisterAccelerator(IOleInPlaceActiveObject* object)
{
    if (!object)
        return;
    RegisterBrowserAccelerator(m_hWnd, object);
    // The destructor may run after the window is gone: it unregisters by this handle.
    m_hWndAccelerator = m_hWnd;
}

void CKvWebBrowser::UnregisterAccelerator()
{
    if (m_hWndAccelerator)
        UnregisterBrowserAccelerator(m_hWndAccelerator);
    m_hWndAccelerator = nullptr;
}

HRESULT CKvWebBrowser::Navigate(CString url)
{
    if (url.IsEmpty())
        return E_FAIL;
    VARIANT empty;
    ::VariantInit(&empty);
    if (!(m_dwCreationFlags & (kFlagShowMessages | kFlagNoBlankPage)))
        m_wndBrowser.Navigate(L"about:blank", &empty, &empty, &empty, &empty);

    const CString userAgent = GetUserAgent();
    const int ansiLength = ::WideCharToMultiByte(CP_ACP, 0, userAgent, -1, nullptr, 0, nullptr, nullptr);
    if (ansiLength > 0) {
        CStringA ansi;
        LPSTR buffer = ansi.GetBuffer(ansiLength);
        ::WideCharToMultiByte(CP_ACP, 0, userAgent, -1, buffer, ansiLength, nullptr, nullptr);
        ansi.ReleaseBuffer(ansiLength - 1);
        ::UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, const_cast<LPSTR>(static_cast<LPCSTR>(ansi)),
                                static_cast<DWORD>(userAgent.GetLength()), 0);
    }
    CString header;
    header.Format(L"User-Agent: %s\r\n", static_cast<LPCWSTR>(userAgent));
    VARIANT headers;
    ::VariantInit(&headers);
    V_VT(&headers) = VT_BSTR;
    V_BSTR(&headers) = ::SysAllocString(header);
    m_wndBrowser.Navigate(url, &empty, &empty, &empty, &headers);
    ::VariantClear(&headers);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Window messages

const AFX_MSGMAP* CKvWebBrowser::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {
        AfxMessageEntry<CKvWebBrowser, &CKvWebBrowser::OnCreate>(WM_CREATE),
        AfxMessageEntry<CKvWebBrowser, &CKvWebBrowser::OnSize>(WM_SIZE),
        AfxMessageEntry<CKvWebBrowser, &CKvWebBrowser::OnDestroy>(WM_DESTROY),
        AfxMessageEntry<CKvWebBrowser, &CKvWebBrowser::OnCopy>(WM_COPY),
    };
    return AfxMessageMapOf<CKvWebBrowser, CWnd>(entries);
}

LRESULT CKvWebBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CKvWebBrowser::ControlWindowExists() const
{
    return m_wndBrowser.m_hWnd != nullptr && ::IsWindow(m_wndBrowser.m_hWnd);
}

LRESULT CKvWebBrowser::OnSize(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    if (ControlWindowExists()) {
        RECT client = {};
        GetClientRect(&client);
        m_wndBrowser.MoveWindow(client, TRUE);
    }
    return result;
}

LRESULT CKvWebBrowser::OnCopy(WPARAM, LPARAM)
{
    // A top-level window that does not answer is skipped rather than waited for.
    if (ControlWindowExists())
        ::SendMessageTimeoutW(HWND_BROADCAST, WM_HOTKEY, 2, 43, SMTO_ABORTIFHUNG | SMTO_NORMAL, 500, nullptr);
    return 1;
}

LRESULT CKvWebBrowser::OnDestroy(WPARAM, LPARAM)
{
    DestroyBrowser();
    return Default();
}

void CKvWebBrowser::DestroyBrowser()
{
    GuardOwnerCall(L"DestroyBrowser", false, [this] {
        if (CComPtr<IKvNotifyEvents> events = QueryEvents())
            events->NotifyBrowserDestroyed(m_hWnd);
        CComPtr<IDispatch> document;
        document.Attach(m_wndBrowser.GetDocument());
        CComPtr<ICustomDoc> custom;
        if (document)
            document->QueryInterface(kIidICustomDoc, reinterpret_cast<void**>(&custom));
        if (custom)
            custom->SetUIHandler(nullptr);
        else
            m_wndBrowser.DestroyWindow();
    });
    // No filter instance may tell the owner anything after this.
    SetEventSink(nullptr);
    m_pEventSink.Release();
}

CComPtr<IKvNotifyEvents> CKvWebBrowser::QueryEvents() const
{
    CComPtr<IKvNotifyEvents> events;
    if (m_pEventSink)
        m_pEventSink->QueryInterface(IID_IKvNotifyEvents, reinterpret_cast<void**>(&events));
    return events;
}

// ---------------------------------------------------------------------------------------------
// COM identity

HRESULT STDMETHODCALLTYPE CKvWebBrowser::QueryInterface(REFIID iid, void** out)
{
    using T = CKvWebBrowser;
    static const KvInterfaceEntry table[] = {
        KvInterfaceEntryOf<T, IDocHostUIHandler>(IID_IDocHostUIHandler),
        KvInterfaceEntryOf<T, IOleCommandTarget>(IID_IOleCommandTarget),
        KvInterfaceEntryOf<T, IDocHostShowUI>(kIidIDocHostShowUI),
    };
    return KvQueryInterface(this, table, iid, out, E_NOINTERFACE);
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::OnDownloadProgress(CKvHttpFile*, BYTE, BYTE)
{
    return E_FAIL;
}

HRESULT STDMETHODCALLTYPE CKvWebBrowser::OnUploadProgress(CKvHttpFile*, BYTE, BYTE)
{
    return E_FAIL;
}

void* STDMETHODCALLTYPE CKvWebBrowser::ScalarDeletingDestructor(unsigned int flags)
{
    return KvDestroy(this, flags);
}
