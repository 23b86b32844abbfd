#include "classlib/CWinApp.h"

#include "classlib/AfxMessageBox.h"
#include "classlib/CRegKey.h"
#include "classlib/CMemoryException.h"
#include "classlib/ModuleState.h"
#include "classlib/Seams.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

CWinApp* g_pApp = nullptr;

int RouteMessageBox(LPCWSTR text, UINT type, UINT helpId)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, type, helpId);
    return KvSeams::ShowMessageBox(::GetActiveWindow(), text, L"", type);
}

HKEY CreateKey(HKEY parent, LPCWSTR subKey)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

CWinApp::CWinApp(LPCWSTR appName)
    : m_pszAppName(nullptr), m_pszRegistryKey(nullptr), m_pszProfileName(nullptr),
      m_hInstance(AfxGetInstanceHandle())
{
    ReplaceText(m_pszAppName, appName);
    g_pApp = this;
    AfxSetMessageBoxHandler(&RouteMessageBox);
}

CWinApp::~CWinApp()
{
    if (g_pApp == this) {
        g_pApp = nullptr;
        AfxSetMessageBoxHandler(nullptr);
    }
    ReplaceText(m_pszAppName, nullptr);
    ReplaceText(m_pszRegistryKey, nullptr);
    ReplaceText(m_pszProfileName, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT /*helpId*/)
{
    HWND owner = ::GetActiveWindow();
    if (owner)
        owner = ::GetLastActivePopup(owner);
    return KvSeams::ShowMessageBox(owner, prompt ? prompt : L"", m_pszAppName ? m_pszAppName : L"",
                                   type);
}

void CWinApp::SetRegistryKey(LPCWSTR registryKey)
{
    ReplaceText(m_pszRegistryKey, registryKey);
    ReplaceText(m_pszProfileName, m_pszAppName);
}

void CWinApp::SetAppName(LPCWSTR appName)
{
    ReplaceText(m_pszAppName, appName ? appName : L"");
}

void CWinApp::SetProfileName(LPCWSTR profileName)
{
    ReplaceText(m_pszProfileName, profileName ? profileName : L"");
}

void CWinApp::ReplaceText(LPCWSTR& slot, LPCWSTR text)
{
    free(const_cast<LPWSTR>(slot));
    slot = nullptr;
    if (text) {
        slot = _wcsdup(text);
        if (!slot)
            AfxThrowMemoryException();
    }
}

CString CWinApp::AppRegistryPath() const
{
    CString path(L"Software");
    for (LPCWSTR part : {m_pszRegistryKey, m_pszProfileName}) {
        if (*part) {   // an empty name stands for the key above it
            path += L'\\';
            path += part;
        }
    }
    return path;
}

// Each key is created with the whole path from the user's root: one call to the registry, which
// makes the missing keys on the way as the calls key by key would.
HKEY CWinApp::GetAppRegistryKey()
{
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    return CreateKey(HKEY_CURRENT_USER, AppRegistryPath());
}

HKEY CWinApp::GetSectionKey(LPCWSTR section)
{
    if (!section || !m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    CString path = AppRegistryPath();
    if (*section) {
        path += L'\\';
        path += section;
    }
    return CreateKey(HKEY_CURRENT_USER, path);
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue)
{
    const CString fallback(defaultValue ? defaultValue : L"");
    CRegKey key(GetSectionKey(section));
    if (!key || !entry)
        return fallback;
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, entry, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return fallback;
    // The stored size may be odd or lack the terminator; read into room for one more character.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (::RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                           &size) != ERROR_SUCCESS || type != REG_SZ)
        return fallback;
    const size_t stored = size / sizeof(wchar_t);
    return CString(buffer.data(), static_cast<int>(wcsnlen(buffer.data(), stored)));
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue)
{
    CRegKey key(GetSectionKey(section));
    if (!key || !entry)
        return static_cast<UINT>(defaultValue);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                           &size) != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return static_cast<UINT>(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    if (!section)
        return FALSE;
    if (!entry) {
        CRegKey app(GetAppRegistryKey());
        return app && ::RegDeleteTreeW(app, section) == ERROR_SUCCESS;
    }
    CRegKey key(GetSectionKey(section));
    if (!key)
        return FALSE;
    if (!value)
        return ::RegDeleteValueW(key, entry) == ERROR_SUCCESS;
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            bytes) == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value)
{
    CRegKey key(GetSectionKey(section));
    if (!key || !entry)
        return FALSE;
    const DWORD stored = static_cast<DWORD>(value);
    return ::RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                            sizeof(stored)) == ERROR_SUCCESS;
}

CWinApp* AfxGetApp() noexcept
{
    return g_pApp;
}

void AfxEnableControlContainer() noexcept
{
}
