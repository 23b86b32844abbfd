#pragma once
// Makes a folder the process's current directory for as long as it lives and gives the earlier
// one back at scope exit, so that a test that stops early leaves the next tests where they were.
#include <windows.h>

#include <string>

namespace kvtest {

class ScopedCurrentDirectory
{
public:
    explicit ScopedCurrentDirectory(const std::wstring& folder)
    {
        const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
        m_previous.resize(length);
        m_previous.resize(::GetCurrentDirectoryW(length, &m_previous[0]));
        m_changed = ::SetCurrentDirectoryW(folder.c_str()) != FALSE;
    }
    ~ScopedCurrentDirectory() { ::SetCurrentDirectoryW(m_previous.c_str()); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

    bool Changed() const { return m_changed; }

private:
    std::wstring m_previous;
    bool m_changed = false;
};

} // namespace kvtest
