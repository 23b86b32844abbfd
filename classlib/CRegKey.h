#pragma once
// An open registry key, closed when its owner goes. Open and Create return the registry's
// error code and keep the key held so far when they fail.
#include <windows.h>

class CRegKey {
public:
    CRegKey() noexcept = default;
    explicit CRegKey(HKEY key) noexcept : m_hKey(key) {}
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    LONG Open(HKEY parent, LPCWSTR name, REGSAM access = KEY_READ | KEY_WRITE) noexcept
    {
        HKEY key = nullptr;
        const LONG status = ::RegOpenKeyExW(parent, name, 0, access, &key);
        if (status == ERROR_SUCCESS)
            Attach(key);
        return status;
    }

    LONG Create(HKEY parent, LPCWSTR name, LPWSTR keyClass = nullptr,
                DWORD options = REG_OPTION_NON_VOLATILE, REGSAM access = KEY_READ | KEY_WRITE,
                LPSECURITY_ATTRIBUTES security = nullptr, LPDWORD disposition = nullptr) noexcept
    {
        HKEY key = nullptr;
        const LONG status = ::RegCreateKeyExW(parent, name, 0, keyClass, options, access, security, &key,
                                              disposition);
        if (status == ERROR_SUCCESS)
            Attach(key);
        return status;
    }

    LONG Close() noexcept
    {
        LONG status = ERROR_SUCCESS;
        if (m_hKey) {
            status = ::RegCloseKey(m_hKey);
            m_hKey = nullptr;
        }
        return status;
    }

    void Attach(HKEY key) noexcept
    {
        if (key != m_hKey)
            Close();
        m_hKey = key;
    }

    HKEY Detach() noexcept
    {
        const HKEY key = m_hKey;
        m_hKey = nullptr;
        return key;
    }

    operator HKEY() const noexcept { return m_hKey; }

    HKEY m_hKey = nullptr;
};
