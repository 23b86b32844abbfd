#pragma once
// Facts about the machine that other components need, the user agent, and the online check
// made before a transfer.
#include <windows.h>
#include <functional>

#include "app/CRegistry.h"
#include "classlib/classlib.h"

class CKvSystemManager : public CRegistry
{
public:
    explicit CKvSystemManager(HKEY root = HKEY_CURRENT_USER);
    ~CKvSystemManager() override;

    // Registers the magic word that opens the hidden Internet settings dialog.
    void RegisterSettingsHook();

    static CString GetProductId();
    static void GetIEVersion(CString& version, CString& build);
    static CString GetUserAgent();
    static BOOL IsOSVersionAtLeast(DWORD major, DWORD* reserved, DWORD* productType);
    static CString GetWinINetErrorText(DWORD error);
    // The system's text for the thread's last error, else WinINet's.
    static CString GetLastErrorText();
    static BOOL SetInternetOffline(BOOL offline, BOOL force);

    // TRUE when a transfer to url is to count as offline. May show the offline box.
    static BOOL IsOffline(LPCWSTR url, BOOL showMessage, BOOL goOnline, HWND parent);

    // Seams for tests. An empty function restores the real source.
    using SettingsIntReader = std::function<int(LPCWSTR section, LPCWSTR key, int defaultValue)>;
    struct WinINetStateHooks
    {
        std::function<BOOL(DWORD* flags)> getConnectedState;          // InternetGetConnectedState
        std::function<BOOL(DWORD state, DWORD flags)> setConnectedState; // INTERNET_OPTION_CONNECTED_STATE
        std::function<BOOL(LPCWSTR url, HWND parent)> goOnline;       // InternetGoOnline
    };
    static void SetSettingsReader(SettingsIntReader reader);   // default: the app's settings
    static void SetWinINetStateHooks(WinINetStateHooks hooks);  // default: WinINet itself
    // The Ignore and Abort answers of the offline box last for the process; tests start afresh.
    static void ResetOfflineBoxState();
};
