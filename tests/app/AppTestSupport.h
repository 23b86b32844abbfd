#pragma once
// Small fixtures of the start-up tests: a temporary folder, an application object with a
// registry profile of its own, and a recorder of message boxes.
#include "classlib/CWinApp.h"
#include "classlib/Seams.h"
#include "TestFiles.h"
#include "support/ScopedSeam.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kvtest {

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        m_path = std::wstring(base) + UniqueName(L"kvtest") + L"\\";
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempFolder() { RemoveTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + name; }

    // Writes 8-bit text (the configuration reader takes it as ANSI); folders are made.
    std::wstring Write(const std::wstring& name, const std::string& content) const
    {
        WriteBytes(File(name), content);
        return File(name);
    }

private:
    std::wstring m_path;
};

constexpr const wchar_t* kTestRegistryKey = L"KorvaTest";

// An application whose profile is HKCU\Software\KorvaTest\<unique>, removed afterwards.
class ProfileApp : public CWinApp
{
public:
    ProfileApp() : CWinApp(UniqueName(L"profile").c_str())
    {
        SetRegistryKey(kTestRegistryKey);
        m_keyPath = std::wstring(L"Software\\") + kTestRegistryKey + L"\\" + m_pszProfileName;
    }
    ~ProfileApp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_keyPath.c_str()); }

    const std::wstring& KeyPath() const { return m_keyPath; }
    std::wstring SectionPath(const wchar_t* section) const { return m_keyPath + L"\\" + section; }

private:
    std::wstring m_keyPath;
};

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT type;
};

// Records the module's message boxes and answers them with a chosen button.
class BoxRecorder
{
public:
    explicit BoxRecorder(int answer = IDOK)
        : m_box(KvSeams::SetMessageBoxHook, [this, answer](HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
              boxes.push_back({text ? text : L"", caption ? caption : L"", type});
              return answer;
          })
    {
    }

    std::vector<Box> boxes;

private:
    const ScopedSeam m_box;
};

// Registry helpers on HKCU.
inline void WriteRegString(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

inline void WriteRegRaw(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, data, size);
}

inline bool ReadRegString(const std::wstring& key, const wchar_t* name, std::wstring& value)
{
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

inline bool ReadRegDword(const std::wstring& key, const wchar_t* name, DWORD& value)
{
    DWORD size = sizeof(value);
    return ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

inline bool RegValueExists(const std::wstring& key, const wchar_t* name)
{
    return ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

inline bool RegKeyExists(const std::wstring& key)
{
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(handle);
    return true;
}

} // namespace kvtest
