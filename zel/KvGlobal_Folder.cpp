// Folders, file-name cleaning and path splitting.
#include "zel/KvGlobal.h"

#include "osal/CStringPath.h"

#include <shlobj.h>

#include <cwchar>
#include <vector>

namespace {

// The folder below the application-data folders that holds the data of all our products.
const wchar_t kMakerFolder[] = L"KORVA";
const wchar_t kMakerPrefix[] = L"KORVA_";

// Longest part of a file name taken from a URL.
constexpr int kMaxNamePart = 255;

bool EndsWithBackslash(const CString& str)
{
    return !str.IsEmpty() && str[str.GetLength() - 1] == L'\\';
}

// Entries of the file-name character map: 0 drops, 1 keeps, anything else replaces.
enum : WORD { kDrop = 0, kKeep = 1 };

class CFileNameCharMap
{
public:
    CFileNameCharMap()
    {
        for (int c = 0; c < 256; ++c)
            m_entries[c] = (c < 0x20 || c == L'?' || c == 0x7F) ? kDrop : kKeep;
        m_entries[L'"'] = L'\'';
        m_entries[L'*'] = L'-';
        m_entries[L'/'] = L'-';
        m_entries[L':'] = L';';
        m_entries[L'<'] = L'(';
        m_entries[L'>'] = L')';
        m_entries[L'|'] = L'!';
    }

    WORD operator[](wchar_t c) const { return m_entries[c]; }

private:
    WORD m_entries[256];
};

const CFileNameCharMap& FileNameCharMap()
{
    static const CFileNameCharMap map;
    return map;
}

const wchar_t kLongPathPrefix[] = L"\\\\?\\";
constexpr int kMaxLongPath = 32766;   // the system's limit, terminator excluded

// The character walk of MakeValidPath: drops and replaces by the map, gives up one blank or dot
// before a separator or the end, and restores a drive letter's colon.
CString CleanPathCharacters(const CString& path)
{
    const CFileNameCharMap& map = FileNameCharMap();
    const int length = path.GetLength();
    std::vector<wchar_t> work(static_cast<LPCWSTR>(path), static_cast<LPCWSTR>(path) + length + 1);
    const bool hasDrive = length >= 2 && work[1] == L':';

    // The write position never passes the read position, so the text ahead is still unread.
    int write = 0;
    for (int read = 0; read < length; ++read) {
        wchar_t c = work[read];
        if (c >= 256) {
            work[write++] = c;
            continue;
        }
        const WORD entry = map[c];
        if (entry == kDrop)
            continue;
        if (entry != kKeep)
            c = static_cast<wchar_t>(entry);
        work[write] = c;
        // A name may not end in a blank or a dot: leave it to be overwritten.
        const wchar_t next = work[read + 1];
        if ((next == L'\\' || next == 0) && (c == L' ' || c == L'.'))
            continue;
        ++write;
    }
    // The map turned a drive letter's colon into ";"; a result too short to hold one keeps none.
    if (hasDrive && write >= 2)
        work[1] = L':';
    return CString(work.data(), write);
}

// Components of dots and blanks alone ("." and ".." among them) go with their separator: a
// cleaned name must never point at the folder itself or its parent.
CString DropDotComponents(const CString& path)
{
    CString result;
    int start = 0;
    const int length = path.GetLength();
    while (start <= length) {
        int end = path.Find(L'\\', start);
        if (end < 0)
            end = length;
        const CString component = path.Mid(start, end - start);
        const bool dotsOnly = !component.IsEmpty() && component.SpanIncluding(L". ") == component;
        if (!dotsOnly) {
            result += component;
            if (end < length)
                result += L'\\';
        }
        start = end + 1;
    }
    return result;
}


} // namespace

BOOL IsDriveRoot(LPCTSTR pszPath)
{
    if (pszPath == nullptr)
        return FALSE;
    const size_t length = wcslen(pszPath);
    if (length != 2 && length != 3)
        return FALSE;
    const wchar_t letter = pszPath[0];
    const bool isLetter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
    if (!isLetter || pszPath[1] != L':' || (length == 3 && pszPath[2] != L'\\'))
        return FALSE;
    switch (::GetDriveTypeW(pszPath)) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL IsDirectory(LPCTSTR pszPath)
{
    if (pszPath == nullptr || *pszPath == 0)
        return FALSE;
    if (IsDriveRoot(pszPath))
        return TRUE;
    CString path(pszPath);
    if (path.GetLength() < 4)
        return FALSE;
    // A wildcard would let the lookup answer for some other entry; no folder name holds one.
    if (path.FindOneOf(L"*?<>\"") >= 0)
        return FALSE;
    if (EndsWithBackslash(path))
        path.Delete(path.GetLength() - 1);
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL CreateDirectoryRecursive(LPCTSTR pszPath)
{
    if (pszPath == nullptr)
        return FALSE;
    CString path(pszPath);
    if (!EndsWithBackslash(path))
        path += L'\\';
    if (IsDirectory(path))
        return TRUE;
    path.Delete(path.GetLength() - 1);
    const int parentEnd = path.ReverseFind(L'\\');
    if (parentEnd >= 0)
        CreateDirectoryRecursive(path.Left(parentEnd));   // only the last level decides
    if (::CreateDirectoryW(path, nullptr))
        return TRUE;
    // Someone else may have made it meanwhile.
    return ::GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path);
}

CString CreateSubFolder(LPCTSTR pszBase, LPCTSTR pszName)
{
    if (pszBase == nullptr || pszName == nullptr)
        return CString();
    CString name(pszName);
    if (EndsWithBackslash(name))
        name.Delete(name.GetLength() - 1);
    CString base(pszBase);
    if (!EndsWithBackslash(base))
        base += L'\\';
    if (!CreateDirectoryRecursive(base))
        return CString();
    CString folder;
    folder.Format(L"%s%s\\", static_cast<LPCWSTR>(base), static_cast<LPCWSTR>(name));
    if (!CreateDirectoryRecursive(folder))
        return CString();
    return folder;
}

CString GetSpecialFolderPath(int nCsidl)
{
    wchar_t buffer[MAX_PATH] = {};
    CString folder;
    if (::SHGetSpecialFolderPathW(nullptr, buffer, nCsidl, FALSE))
        folder = buffer;
    if (!EndsWithBackslash(folder))
        folder += L'\\';
    return folder;
}

CString GetMakerDataFolder(BOOL bCommon)
{
    const int csidl = bCommon ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA;
    CString folder = CreateSubFolder(GetSpecialFolderPath(csidl), kMakerFolder);
    if (!EndsWithBackslash(folder))
        folder += L'\\';
    return folder;
}

CString GetProductDataFolder(LPCTSTR pszName, BOOL bCommon)
{
    CString name(pszName != nullptr ? pszName : L"");
    if (name.IsEmpty()) {
        name = GetProductName(CString());
        name.Replace(L' ', L'_');
    }
    name.Replace(kMakerPrefix, L"");
    CString folder;
    folder.Format(L"%s%s", static_cast<LPCWSTR>(GetMakerDataFolder(bCommon)), static_cast<LPCWSTR>(name));
    if (!EndsWithBackslash(folder))
        folder += L'\\';
    CreateDirectoryRecursive(folder);   // a failure shows when the folder is used
    return folder;
}

void MakeValidPath(CString& strPath)
{
    // "\\?\" names the path unparsed: it is no text to clean, and such paths may be long.
    const bool prefixed = wcsncmp(strPath, kLongPathPrefix, 4) == 0;
    const CString prefix = prefixed ? strPath.Left(4) : CString();
    const CString cleaned = prefix + DropDotComponents(CleanPathCharacters(prefixed ? strPath.Mid(4) : strPath));
    // Cutting would lose the file name or make it another one: refused instead.
    const int limit = prefixed ? kMaxLongPath : MAX_PATH - 1;
    strPath = cleaned.GetLength() <= limit ? cleaned : CString();
}

CString GetFileNameOfPath(LPCTSTR pszPath, BOOL bWithExtension)
{
    if (pszPath == nullptr || *pszPath == 0)
        return CString();
    const CStringPath path(pszPath);
    if (bWithExtension)
        return path.GetFileNameString();
    KvOSAL::KvString root, directory, title, extension;
    path.GetParts(root, directory, title, extension);
    return CString(static_cast<const wchar_t*>(title));
}

CString GetDirOfPath(LPCTSTR pszPath, BOOL bFull)
{
    if (pszPath == nullptr || *pszPath == 0)
        return CString();
    const CStringPath path(pszPath);
    return bFull ? path.GetFolderString() : path.GetDrive();
}

CString GetFileNameFromUrl(const CString& strUrl, LPCTSTR pszParamName)
{
    if (strUrl.IsEmpty())
        return CString();
    CString object = CUrlParts(strUrl).object;
    object.Replace(L'/', L'\\');
    const int query = object.Find(L'?');
    if (query >= 0)
        object = object.Left(query);

    if (pszParamName != nullptr) {
        const CString value = GetUrlParameter(strUrl, pszParamName);
        if (!value.IsEmpty())
            return value;
    }
    if (object.IsEmpty())
        return CString();
    const CStringPath path(object);
    KvOSAL::KvString root, directory, title, extension;
    path.GetParts(root, directory, title, extension);
    CString name;
    name.Format(L"%s%s", static_cast<LPCWSTR>(CString(static_cast<const wchar_t*>(title)).Left(kMaxNamePart)),
                static_cast<LPCWSTR>(CString(static_cast<const wchar_t*>(extension)).Left(kMaxNamePart)));
    return name;
}
