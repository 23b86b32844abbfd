#include "zel/KvSystemManager.h"

#include <wininet.h>
#include <memory>

#include "app/CKorvaZELApp.h"
#include "classlib/CKvUserWait.h"
#include "logging/basic_log.h"
#include "res/resource.h"
#include "zel/KvHttpFile.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"

namespace {

// Process-wide state of the online check; both answers of the offline box last for the process.
bool g_bIgnoreOffline = false;   // Ignore: every later check reports online
bool g_bShowOfflineBox = true;   // cleared by Abort: no offline box is shown again

CKvSystemManager::SettingsIntReader& SettingsReaderSlot()
{
    static CKvSystemManager::SettingsIntReader reader;
    return reader;
}

CKvSystemManager::WinINetStateHooks& WinINetHooksSlot()
{
    static CKvSystemManager::WinINetStateHooks hooks;
    return hooks;
}

int GetMainSetting(LPCWSTR key, int defaultValue)
{
    if (const auto& reader = SettingsReaderSlot())
        return reader(L"main", key, defaultValue);
    if (CKorvaZELApp* app = KvGetApp())
        return app->GetInt(L"main", key, defaultValue);
    return defaultValue;   // no application object: nothing configured
}

BOOL GetConnectedState(DWORD* flags)
{
    if (const auto& hook = WinINetHooksSlot().getConnectedState)
        return hook(flags);
    return ::InternetGetConnectedState(flags, 0);
}

BOOL SetConnectedState(DWORD state, DWORD flags)
{
    if (const auto& hook = WinINetHooksSlot().setConnectedState)
        return hook(state, flags);
    INTERNET_CONNECTED_INFO info = {state, flags};
    return ::InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &info, sizeof(info));
}

BOOL GoOnline(LPCWSTR url, HWND parent)
{
    if (const auto& hook = WinINetHooksSlot().goOnline)
        return hook(url, parent);
    CString writable(url);   // the platform wants a writable buffer
    const CKvUserWait user;   // the dial-up dialog waits for the user
    return ::InternetGoOnlineW(writable.GetBuffer(0), parent, 0);
}

// The message text of an error number, empty when the source has none.
CString MessageText(DWORD flags, HMODULE source, DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          source, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                          nullptr);
    const CLocalMemory owner(buffer);
    if (length == 0 || buffer == nullptr)
        return CString();
    return CString(buffer, static_cast<int>(length));
}

CString LastErrorText()
{
    const DWORD error = ::GetLastError();
    CString text = MessageText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error);
    if (text.IsEmpty())
        text = CKvSystemManager::GetWinINetErrorText(error);
    return text;
}

LPCWSTR BoolText(bool value)
{
    return value ? L"TRUE" : L"FALSE";
}

CString ConnectedStateText(BOOL connected, DWORD flags)
{
    CString text;
    text.Format(L"InternetGetConnectedState() returned %s (flags=0x%08lx)\n", BoolText(connected != FALSE),
                flags);
    static const struct { DWORD flag; LPCWSTR line; } kFlagLines[] = {
        {INTERNET_CONNECTION_CONFIGURED, L"\t CS_INTERNET_CONNECTION_CONFIGURED returned %s\n"},
        {INTERNET_CONNECTION_OFFLINE,    L"\t CS_INTERNET_CONNECTION_OFFLINE returned %s\n"},
        {INTERNET_CONNECTION_MODEM,      L"\t CS_INTERNET_CONNECTION_MODEM returned %s\n"},
        {INTERNET_CONNECTION_LAN,        L"\t CS_INTERNET_CONNECTION_LAN returned %s\n"},
        {INTERNET_RAS_INSTALLED,         L"\t CS_INTERNET_RAS_INSTALLED returned %s\n"},
        {INTERNET_CONNECTION_PROXY,      L"\t CS_INTERNET_CONNECTION_PROXY returned %s\n"},
    };
    for (const auto& entry : kFlagLines) {
        CString line;
        line.Format(entry.line, BoolText((flags & entry.flag) != 0));
        text += line;
    }
    return text;
}

} // namespace

CKvSystemManager::CKvSystemManager(HKEY root)
    : CRegistry(root)
{
}

CKvSystemManager::~CKvSystemManager() = default;

void CKvSystemManager::RegisterSettingsHook()
{
    CKvHook::AddMagic(GetInternetSettingsMagic(), ShowInternetSettingsDialog);
}

CString CKvSystemManager::GetProductId()
{
    CString productId;
    if (!CRegistry(HKEY_LOCAL_MACHINE)
             .ReadString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductId", productId))
        productId.Empty();
    return productId;
}

void CKvSystemManager::GetIEVersion(CString& version, CString& build)
{
    const CRegistry machine(HKEY_LOCAL_MACHINE);
    static const wchar_t kKey[] = L"Software\\Microsoft\\Internet Explorer";
    if (!machine.ReadString(kKey, L"Version", version))
        version = L"Prior IE 4.0";
    if (!machine.ReadString(kKey, L"Build", build))
        build = L"n/a";
}

CString CKvSystemManager::GetUserAgent()
{
    CString browserVersion;
    CString browserBuild;
    GetIEVersion(browserVersion, browserBuild);
    const CString moduleVersion = GetProductVersion(GetModuleFilePath(AfxGetInstanceHandle()));
    const CString hostName = GetProductName(CString());
    const CString hostVersion = GetProductVersion(CString());
    CString userAgent;
    userAgent.Format(L"KORVA/%s (compatible; MSIE %s) %s/%s", static_cast<LPCWSTR>(moduleVersion),
                     static_cast<LPCWSTR>(browserVersion.Left(3)), static_cast<LPCWSTR>(hostName),
                     static_cast<LPCWSTR>(hostVersion));
    return userAgent;
}

namespace {

// The system's own version. GetVersionEx answers what the host's manifest claims to support
// (6.2 for a host without one on later systems); the kernel's RtlGetVersion does not.
BOOL GetSystemVersion(OSVERSIONINFOEXW& info)
{
    info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    if (const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
        const auto rtlGetVersion =
            reinterpret_cast<RtlGetVersionFn>(::GetProcAddress(ntdll, "RtlGetVersion"));
        if (rtlGetVersion && rtlGetVersion(reinterpret_cast<OSVERSIONINFOW*>(&info)) == 0)
            return TRUE;
    }
    return ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
}

} // namespace

BOOL CKvSystemManager::IsOSVersionAtLeast(DWORD major, DWORD* reserved, DWORD* productType)
{
    OSVERSIONINFOEXW info;
    if (!GetSystemVersion(info))
        return FALSE;
    if (info.dwMajorVersion < major)
        return FALSE;
    if (reserved)
        *reserved = 0;
    if (productType)
        *productType = info.wProductType;
    return TRUE;
}

CString CKvSystemManager::GetWinINetErrorText(DWORD error)
{
    if (const HMODULE wininet = ::GetModuleHandleW(L"wininet.dll")) {
        CString text = MessageText(FORMAT_MESSAGE_FROM_HMODULE, wininet, error);
        text.Replace(L"\r\n", L"");
        if (!text.IsEmpty())
            return text;
    }
    CString text;
    text.Format(L"WinINet error: %d", error);
    return text;
}

BOOL CKvSystemManager::SetInternetOffline(BOOL offline, BOOL force)
{
    DWORD flags = 0;
    GetConnectedState(&flags);
    const bool isOffline = (flags & INTERNET_CONNECTION_OFFLINE) != 0;
    if (offline) {
        if (isOffline)
            return TRUE;
        return SetConnectedState(INTERNET_STATE_DISCONNECTED_BY_USER, force ? ISO_FORCE_DISCONNECTED : 0);
    }
    if (!isOffline)
        return FALSE;
    return SetConnectedState(INTERNET_STATE_CONNECTED, 0);
}

BOOL CKvSystemManager::IsOffline(LPCWSTR url, BOOL showMessage, BOOL goOnline, HWND parent)
{
    // Retry in the offline box checks again: a loop, so that any number of retries stays flat.
    for (;;) {
        if (g_bIgnoreOffline)
            return FALSE;
        if (GetMainSetting(L"checkoffline", 1) == 0)
            return FALSE;
        const BOOL show = GetMainSetting(L"show_offline_message", showMessage ? 1 : 0) != 0;
        const BOOL go = GetMainSetting(L"go_online", goOnline ? 1 : 0) != 0;

        DWORD flags = 0;
        const BOOL connected = GetConnectedState(&flags);
        if (!connected)
            LOG_WRITE(LastErrorText());
        LOG_WRITE(ConnectedStateText(connected, flags));

        bool online = CKvHttpFile::IsServerReachable(url) != FALSE;
        if (!online)
            LOG_WRITE(LastErrorText());
        online = online && (flags & INTERNET_CONNECTION_OFFLINE) == 0;

        if (go && !online) {
            if (flags & INTERNET_CONNECTION_MODEM)
                GoOnline(url ? url : L"", parent);   // the module has no main window of its own
            else
                SetInternetOffline(FALSE, TRUE);
            online = CKvHttpFile::IsServerReachable(url) != FALSE;
            if (!online)
                LOG_WRITE(LastErrorText());
        }

        if (show && g_bShowOfflineBox && !online) {
            CString text;
            text.LoadString(IDS_OFFLINE_MESSAGE);
            switch (AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING)) {
            case IDRETRY:
                showMessage = show;
                goOnline = go;
                continue;
            case IDIGNORE:
                g_bIgnoreOffline = true;
                online = true;
                break;
            default:
                g_bShowOfflineBox = false;
                break;
            }
        }
        return online ? FALSE : TRUE;
    }
}

CString CKvSystemManager::GetLastErrorText()
{
    return LastErrorText();
}

void CKvSystemManager::SetSettingsReader(SettingsIntReader reader)
{
    SettingsReaderSlot() = std::move(reader);
}

void CKvSystemManager::SetWinINetStateHooks(WinINetStateHooks hooks)
{
    WinINetHooksSlot() = std::move(hooks);
}

void CKvSystemManager::ResetOfflineBoxState()
{
    g_bIgnoreOffline = false;
    g_bShowOfflineBox = true;
}
