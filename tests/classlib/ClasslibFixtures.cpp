#include "ClasslibFixtures.h"

#include <gtest/gtest.h>

namespace kvtest {
namespace {

void RemoveTree(const CString& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW(folder + L"\\*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const CString name(data.cFileName);
            if (name == L"." || name == L"..")
                continue;
            const CString path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                ::DeleteFileW(path);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder);
}

} // namespace

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    static LONG s_counter = 0;
    m_path.Format(L"%skvclasslib_%lu_%ld", base, ::GetCurrentProcessId(), ::InterlockedIncrement(&s_counter));
    ::CreateDirectoryW(m_path, nullptr);
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

void TempFolder::Write(LPCWSTR name, const std::string& bytes) const
{
    const HANDLE file = ::CreateFileW(File(name), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

StringResources::StringResources() : m_saved(AfxGetResourceHandle())
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString folder(path);
    folder = folder.Left(folder.ReverseFind(L'\\') + 1);
    m_module = ::LoadLibraryExW(folder + L"kvclasslib_strings.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    AfxSetResourceHandle(m_module);
}

StringResources::~StringResources()
{
    AfxSetResourceHandle(m_saved);
    if (m_module)
        ::FreeLibrary(m_module);
}

} // namespace kvtest
