/*
 * Gives the save-log tests a process state they can change and put back. SetUp saves the message
 * box handler and the resource handle before replacing them, and TearDown restores both. Boxes
 * shown meanwhile end up as texts in one static list, which the tests compare. Files are placed in
 * the running program's folder.
 */
#pragma once
// Test support of the save-log tests: the English texts as the resource library, message boxes
// recorded instead of shown, files beside the test program.
#include "classlib/AfxMessageBox.h"
#include "classlib/ModuleState.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

// Keeps the trailing backslash, so a file name can be appended directly.
inline std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, length);
    return full.substr(0, full.find_last_of(L'\\') + 1);
}

// A file that cannot be opened gives an empty result, just as an empty file does.
inline std::vector<unsigned char> ReadAll(const std::wstring& path)
{
    std::vector<unsigned char> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    unsigned char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got)
        bytes.insert(bytes.end(), buffer, buffer + got);
    ::CloseHandle(file);
    return bytes;
}

class SaveLogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives a single test, so texts from the previous one must go first.
        Boxes().clear();
        m_previousBox = AfxSetMessageBoxHandler(&RecordBox);
        m_savedResources = AfxGetResourceHandle();
        // Loaded as a data file: its resources can be read, but none of its code runs.
        m_texts = ::LoadLibraryExW((ProgramFolder() + L"korvazel_res-EN.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_texts, nullptr);
        AfxSetResourceHandle(m_texts);
        // The process id keeps test programs running at the same time from sharing a file.
        m_file = ProgramFolder() + L"savelog-" + std::to_wstring(::GetCurrentProcessId());
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler(m_previousBox);
        // The old handle is put back before the library is freed, so the resource handle does not
        // point to an unloaded module. TearDown also runs after a failed load, hence the null
        // check.
        AfxSetResourceHandle(m_savedResources);
        if (m_texts)
            ::FreeLibrary(m_texts);
        ::DeleteFileW(m_file.c_str());
    }

    static std::vector<std::wstring>& Boxes()
    {
        static std::vector<std::wstring> boxes;
        return boxes;
    }

    std::wstring m_file;

private:
    // The handler is a plain function pointer without an object, which is why the list it fills is
    // static. Returning IDOK answers the box at once.
    static int RecordBox(LPCWSTR text, UINT, UINT)
    {
        Boxes().push_back(text ? text : L"");
        return IDOK;
    }

    AfxMessageBoxHandler m_previousBox = nullptr;
    HINSTANCE m_savedResources = nullptr;
    HMODULE m_texts = nullptr;
};
