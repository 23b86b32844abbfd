// Module paths and version resources.
#include "zel/KvGlobal.h"

#include <vector>

namespace {

// Longest path the module loader hands out (the \\?\ form).
constexpr DWORD kMaxModulePath = 32768;

CString ModulePath(HMODULE hModule)
{
    // Grow rather than hand out a cut path: a cut path names another file.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(hModule, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return CString();
        if (length < buffer.size())
            return CString(buffer.data(), static_cast<int>(length));
        if (buffer.size() >= kMaxModulePath)
            return CString();
        buffer.resize(buffer.size() * 2);
    }
}

// The version block of one file or mapped module, copied whole and released with the object.
class CVersionBlock
{
public:
    explicit CVersionBlock(CString strPath)
    {
        // The host executable is mapped from the process's start: its file is not read again.
        if (strPath.IsEmpty()) {
            CopyResourceOf(nullptr);
            return;
        }
        DWORD handle = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(strPath, &handle);
        if (size == 0)
            return;
        m_data.assign(size, 0);
        if (!::GetFileVersionInfoW(strPath, 0, size, m_data.data()))
            m_data.clear();
    }

    explicit CVersionBlock(HMODULE hModule) { CopyResourceOf(hModule); }

    // Language and code page of the first translation entry.
    bool GetFirstTranslation(WORD& language, WORD& codePage) const
    {
        void* entry = nullptr;
        UINT length = 0;
        if (!Query(L"\\VarFileInfo\\Translation", &entry, &length) || length < 2 * sizeof(WORD))
            return false;
        const WORD* words = static_cast<const WORD*>(entry);
        language = words[0];
        codePage = words[1];
        return true;
    }

    CString GetString(LPCWSTR pszName) const
    {
        WORD language = 0;
        WORD codePage = 0;
        if (!GetFirstTranslation(language, codePage))
            return CString();
        CString query;
        query.Format(L"\\StringFileInfo\\%04x%04x\\%s", static_cast<DWORD>(language),
                     static_cast<DWORD>(codePage), pszName);
        void* value = nullptr;
        UINT length = 0;
        if (!Query(query, &value, &length) || length == 0)
            return CString();
        const wchar_t* text = static_cast<const wchar_t*>(value);
        return CString(text, static_cast<int>(wcsnlen(text, length)));
    }

private:
    // The module's version resource, copied: the queries may not work on the mapping itself.
    void CopyResourceOf(HMODULE hModule)
    {
        const HRSRC resource = ::FindResourceW(hModule, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
        const HGLOBAL loaded = resource ? ::LoadResource(hModule, resource) : nullptr;
        const BYTE* const bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
        if (bytes)
            m_data.assign(bytes, bytes + ::SizeofResource(hModule, resource));
    }

    bool Query(LPCWSTR pszSubBlock, void** ppValue, UINT* pLength) const
    {
        if (m_data.empty())
            return false;
        return ::VerQueryValueW(const_cast<BYTE*>(m_data.data()), pszSubBlock, ppValue, pLength)
               && *ppValue != nullptr;
    }

    std::vector<BYTE> m_data;
};

} // namespace

CString GetExeFilePath()
{
    return ModulePath(nullptr);
}

CString GetModuleFilePath(HMODULE hModule)
{
    return ModulePath(hModule);
}

WORD GetFileLanguage(CString strPath)
{
    WORD language = 0;
    WORD codePage = 0;
    // Without a translation table the language is neutral.
    if (!CVersionBlock(strPath).GetFirstTranslation(language, codePage))
        return 0;
    return language;
}

CString GetVersionInfoString(CString strPath, LPCTSTR pszValueName)
{
    if (pszValueName == nullptr || *pszValueName == 0)
        return CString();
    return CVersionBlock(strPath).GetString(pszValueName);
}

namespace {

CString CleanedVersion(CString version)
{
    version.Remove(L' ');
    version.Replace(L',', L'.');
    return version;
}

} // namespace

CString GetProductVersion(CString strPath)
{
    return CleanedVersion(GetVersionInfoString(strPath, L"ProductVersion"));
}

CString GetModuleProductVersion(HMODULE hModule)
{
    return CleanedVersion(CVersionBlock(hModule).GetString(L"ProductVersion"));
}

CString GetProductName(CString strPath)
{
    return GetVersionInfoString(strPath, L"ProductName");
}
