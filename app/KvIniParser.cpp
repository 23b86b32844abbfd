#include "app/KvIniParser.h"

#include "classlib/CRegKey.h"
#include "classlib/CWinApp.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Passed as the file reader's default: a result equal to it means the entry is absent.
constexpr wchar_t kAbsent[] = L"kv-absent-entry-6f1c2a9e-no-file-holds-this-text-z";
static_assert(_countof(kAbsent) - 1 == 50, "the absent-entry text has 50 characters");

constexpr DWORD kEntryRoom = 4096;   // characters, terminator included

// TRUE with the entry's text when the file has the entry in the section.
BOOL ReadFileEntry(LPCWSTR file, LPCWSTR section, LPCWSTR key, CString& value)
{
    std::vector<wchar_t> buffer(kEntryRoom, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(section, key, kAbsent, buffer.data(),
                                                    kEntryRoom, file);
    if (length == _countof(kAbsent) - 1 && wcscmp(buffer.data(), kAbsent) == 0)
        return FALSE;
    value = CString(buffer.data(), static_cast<int>(wcsnlen(buffer.data(), kEntryRoom)));
    return TRUE;
}

// The leading decimal number of the text, as the C library's conversion to long reads it.
int LeadingNumber(const CString& text)
{
    return static_cast<int>(wcstol(text, nullptr, 10));
}

} // namespace

KvIniParser::KvIniParser() = default;

KvIniParser::~KvIniParser() = default;

void KvIniParser::AddFile(CString path, BOOL front, BOOL create)
{
    for (INT_PTR i = 0; i < m_arrFiles.GetSize(); ++i) {
        if (m_arrFiles.GetAt(i).CompareNoCase(path) == 0)
            return;
    }
    BOOL exists = !path.IsEmpty() && FileStatusReadable(path);
    if (!exists && create) {
        try {
            exists = CreateEmptyFile(path);
        } catch (CException* e) {
            e->ReportError(MB_OK, 0);
            e->Delete();
            exists = FALSE;
        }
    }
    if (front) {
        m_arrFiles.InsertAt(0, path);
        m_arrFileExists.InsertAt(0, static_cast<BYTE>(exists ? 1 : 0));
    } else {
        m_arrFiles.Add(path);
        m_arrFileExists.Add(static_cast<BYTE>(exists ? 1 : 0));
    }
}

BOOL KvIniParser::FileStatusReadable(const CString& path)
{
    CFileStatus status;
    return CFile::GetStatus(path, status);
}

BOOL KvIniParser::CreateEmptyFile(const CString& path)
{
    CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    CFileStatus status;
    const BOOL readable = file.GetStatus(status);
    file.Close();
    return readable;
}

CString KvIniParser::GetListToken(LPCWSTR list, int index, LPCWSTR defaultValue, LPCWSTR delimiters)
{
    const CString fallback(defaultValue ? defaultValue : L"");
    if (!list || index < 0)
        return fallback;
    const LPCWSTR delims = delimiters ? delimiters : L"";
    LPCWSTR at = list;
    int current = 0;
    for (;;) {
        while (*at && wcschr(delims, *at))
            ++at;
        if (!*at)
            return fallback;
        const LPCWSTR start = at;
        while (*at && !wcschr(delims, *at))
            ++at;
        if (current == index)
            return CString(start, static_cast<int>(at - start));
        ++current;
    }
}

CString KvIniParser::EffectiveKey(LPCWSTR key, int index)
{
    CString effective(key);
    if (key && index >= 1)
        effective.Format(L"%s(%ld)", key, static_cast<long>(index));
    return effective;
}

CString KvIniParser::EffectiveDefault(LPCWSTR defaultValue, int index)
{
    if (defaultValue && defaultValue[0] == kListMarker) {
        const wchar_t delimiters[] = {kListMarker, L'\0'};
        return GetListToken(defaultValue + 1, index, nullptr, delimiters);
    }
    return CString(defaultValue);
}

BOOL KvIniParser::FindInFiles(LPCWSTR section, LPCWSTR key, CString& value) const
{
    for (INT_PTR i = 0; i < m_arrFiles.GetSize(); ++i) {
        if (m_arrFileExists.GetAt(i) && ReadFileEntry(m_arrFiles.GetAt(i), section, key, value))
            return TRUE;
    }
    return FALSE;
}

BOOL KvIniParser::FindOverride(LPCWSTR section, LPCWSTR key, CString& value) const
{
    CString overrideKey;
    overrideKey.Format(L"%s*%s", section ? section : L"", key ? key : L"");
    return FindInFiles(kOverridesSection, overrideKey, value);
}

BOOL KvIniParser::IsWriteBackSwitchOn()
{
    CWinApp* app = AfxGetApp();
    const CRegKey key(app ? app->GetAppRegistryKey() : nullptr);
    if (!key)
        return FALSE;
    BOOL on = FALSE;
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && bytes >= sizeof(wchar_t)) {
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = bytes;
        on = ::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                &size) == ERROR_SUCCESS && text[0] != L'\0';
    }
    return on;
}

void KvIniParser::GetString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                            BOOL writeBack, int index)
{
    const CString effectiveDefault = EffectiveDefault(defaultValue, index);
    const CString effectiveKey = EffectiveKey(key, index);
    CWinApp* app = AfxGetApp();
    CString value = app ? app->GetProfileString(section, effectiveKey, effectiveDefault)
                        : effectiveDefault;
    CString overridden;
    if (FindOverride(section, effectiveKey, overridden)) {
        out = overridden;
        return;
    }
    if (app && (writeBack || IsWriteBackSwitchOn()))
        app->WriteProfileString(section, effectiveKey, value);
    out = value;
}

CString KvIniParser::ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    CString value;
    GetString(value, section, key, defaultValue);
    return value;
}

int KvIniParser::ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue)
{
    return GetInt(section, key, defaultValue);
}

int KvIniParser::GetInt(LPCWSTR section, LPCWSTR key, int defaultValue, BOOL writeBack, int index)
{
    const CString effectiveKey = EffectiveKey(key, index);
    CWinApp* app = AfxGetApp();
    const int value = app ? static_cast<int>(app->GetProfileInt(section, effectiveKey, defaultValue))
                          : defaultValue;
    CString overridden;
    if (FindOverride(section, effectiveKey, overridden))
        return LeadingNumber(overridden);
    if (app && (writeBack || IsWriteBackSwitchOn()))
        app->WriteProfileInt(section, effectiveKey, value);
    return value;
}

void KvIniParser::GetFileString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
{
    if (!FindInFiles(section, key, out))
        out = defaultValue;
}
