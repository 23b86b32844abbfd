#pragma once
// The online check under a test's control: the system's connected state as the test says, and
// no attempt to go online, so that offline stays offline.
#include "zel/KvSystemManager.h"

#include <wininet.h>
#include <cwchar>

class OnlineCheckControl
{
public:
    OnlineCheckControl()
    {
        CKvSystemManager::ResetOfflineBoxState();
        CKvSystemManager::SetSettingsReader([](LPCWSTR, LPCWSTR key, int defaultValue) {
            return _wcsicmp(key, L"go_online") == 0 ? 0 : defaultValue;
        });
        SetOnline(true);
    }
    ~OnlineCheckControl()
    {
        CKvSystemManager::SetWinINetStateHooks({});
        CKvSystemManager::SetSettingsReader(nullptr);
        CKvSystemManager::ResetOfflineBoxState();
    }
    OnlineCheckControl(const OnlineCheckControl&) = delete;
    OnlineCheckControl& operator=(const OnlineCheckControl&) = delete;

    static void SetOnline(bool online)
    {
        CKvSystemManager::WinINetStateHooks hooks;
        hooks.getConnectedState = [online](DWORD* flags) {
            *flags = online ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
            return online ? TRUE : FALSE;
        };
        hooks.setConnectedState = [](DWORD, DWORD) { return TRUE; };
        hooks.goOnline = [](LPCWSTR, HWND) { return FALSE; };
        CKvSystemManager::SetWinINetStateHooks(hooks);
    }
};
