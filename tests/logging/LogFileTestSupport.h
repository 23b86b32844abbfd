#pragma once
// Temporary folders and whole-file reads for the log file tests.
#include "app/TestFiles.h"

#include <string>

namespace kvtest {

// A fresh folder below the temporary folder, removed with everything in it.
class LogTempFolder
{
public:
    LogTempFolder()
    {
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        m_folder = std::wstring(base) + UniqueName(L"kvlogfile") + L"\\";
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    ~LogTempFolder() { RemoveTree(m_folder); }
    LogTempFolder(const LogTempFolder&) = delete;
    LogTempFolder& operator=(const LogTempFolder&) = delete;

    const std::wstring& Folder() const { return m_folder; }
    std::wstring Path(const wchar_t* name) const { return m_folder + name; }
    // The same path as a narrow string (the test folders are ASCII).
    std::string Narrow(const wchar_t* name) const
    {
        const std::wstring wide = Path(name);
        return std::string(wide.begin(), wide.end());
    }

private:
    std::wstring m_folder;
};

inline bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadBytes(const std::wstring& path)
{
    std::string content;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return content;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    ::CloseHandle(file);
    return content;
}

} // namespace kvtest
