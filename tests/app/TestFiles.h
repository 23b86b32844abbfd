#pragma once
// Files and folders for tests: unique names, the test program's folder, folder trees made and
// removed. Plain Win32, usable by every test program.
#include <windows.h>

#include <string>

namespace kvtest {

inline std::wstring UniqueName(const wchar_t* stem)
{
    static LONG counter = 0;
    return std::wstring(stem) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::InterlockedIncrement(&counter));
}

// A file beside the running test program (empty name: its folder, ending with "\\").
inline std::wstring BesideTestProgram(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path);
    file.resize(file.rfind(L'\\') + 1);
    return file + name;
}

// Makes the folders of a file path.
inline void MakeFolders(const std::wstring& filePath)
{
    for (size_t at = filePath.find(L'\\', 3); at != std::wstring::npos; at = filePath.find(L'\\', at + 1))
        ::CreateDirectoryW(filePath.substr(0, at).c_str(), nullptr);
}

// Writes the bytes as the whole file, making its folders first.
inline void WriteBytes(const std::wstring& path, const std::string& content)
{
    MakeFolders(path);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Removes a folder (ending with "\\") and everything in it.
inline void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + L"\\");
            else
                ::DeleteFileW((folder + name).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace kvtest
