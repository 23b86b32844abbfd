#pragma once
#include <windows.h>
#include <string>

// Redirects HKEY_CURRENT_USER of this process to a fresh key of its own, so that test
// processes running side by side never see each other's records.
class PrivateCurrentUser
{
public:
    PrivateCurrentUser()
    {
        m_path = L"Software\\KorvaTests\\user-" + std::to_wstring(::GetCurrentProcessId());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &m_key, nullptr) == ERROR_SUCCESS)
            m_redirected = ::RegOverridePredefKey(HKEY_CURRENT_USER, m_key) == ERROR_SUCCESS;
    }
    ~PrivateCurrentUser()
    {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_key)
            ::RegCloseKey(m_key);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    PrivateCurrentUser(const PrivateCurrentUser&) = delete;
    PrivateCurrentUser& operator=(const PrivateCurrentUser&) = delete;

    bool Redirected() const { return m_redirected; }

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
    bool m_redirected = false;
};
