#include "osal/KvPath.h"

#include <shlwapi.h>

namespace KvOSAL {

namespace {

bool IsSeparator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}

wchar_t LastChar(const KvString& text)
{
    return text.IsEmpty() ? L'\0' : text.GetAt(text.GetLength() - 1);
}

// The long form of a UNC path: "\\?\UNC\srv\share\..." names "\\srv\share\...".
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";
constexpr int kLongUncPrefixLength = 8;

bool IsLongUnc(const KvString& path)
{
    return _wcsnicmp(path, kLongUncPrefix, kLongUncPrefixLength) == 0;
}

// A drive letter with a file but no folder ("C:file.txt") is relative to that drive's current
// folder: it keeps no "\\" that would make it absolute.
bool IsDriveRelative(const KvString& root, const KvString& fileTitle, const KvString& extension)
{
    return root.GetLength() == 2 && root.GetAt(1) == L':' && (!fileTitle.IsEmpty() || !extension.IsEmpty());
}

} // namespace

KvPath::KvPath(const KvString& path)
{
    SetPath(path);
}

KvPath::~KvPath() = default;

KvPath& KvPath::operator=(const KvPath& src)
{
    m_strRoot = src.m_strRoot;
    m_strDirectory = src.m_strDirectory;
    m_strFileTitle = src.m_strFileTitle;
    m_strExtension = src.m_strExtension;
    m_strFullPath = src.m_strFullPath;
    return *this;
}

void KvPath::SetPath(const wchar_t* path)
{
    SetPath(KvString(path));
}

void KvPath::SetPath(const KvString& path)
{
    const KvString text(path);   // the argument may be one of our own parts
    m_strRoot.Empty();
    m_strDirectory.Empty();
    m_strFileTitle.Empty();
    m_strExtension.Empty();
    if (text.IsEmpty()) {
        m_strFullPath.Empty();
        return;
    }
    if (IsLongUnc(text))
        SplitLongUnc(text);
    else if (::PathIsUNCW(text))
        SplitUnc(text);
    else if (::PathIsURLW(text))
        SplitUrl(text);
    else
        SplitLocal(text, true);
    m_strFullPath = m_strRoot + m_strDirectory + m_strFileTitle + m_strExtension;
}

// Drive, directory, file title and extension as the runtime's path splitter finds them, without
// its fixed part lengths: long components are kept whole.
void KvPath::SplitLocal(const KvString& path, bool withDrive)
{
    const wchar_t* text = path;
    const int length = path.GetLength();
    int start = 0;
    if (withDrive && length >= 2 && text[1] == L':') {
        m_strRoot = path.Left(2);
        start = 2;
    }
    int lastSeparator = -1;
    int lastDot = -1;
    for (int i = start; i < length; ++i) {
        if (IsSeparator(text[i]))
            lastSeparator = i;
        else if (text[i] == L'.')
            lastDot = i;
    }
    const int nameStart = lastSeparator >= 0 ? lastSeparator + 1 : start;
    m_strDirectory = path.Mid(start, nameStart - start);
    if (lastDot >= nameStart) {
        m_strFileTitle = path.Mid(nameStart, lastDot - nameStart);
        m_strExtension = path.Mid(lastDot);
    } else {
        m_strFileTitle = path.Mid(nameStart);
    }
    if (!m_strRoot.IsEmpty() && m_strDirectory.IsEmpty() && !IsDriveRelative(m_strRoot, m_strFileTitle, m_strExtension))
        m_strDirectory = L"\\";
}

// "\\?\UNC\srv\share" is the root, as "\\srv\share" is of the short form.
void KvPath::SplitLongUnc(const KvString& path)
{
    const int serverEnd = path.Find(L"\\", kLongUncPrefixLength);
    const int shareEnd = serverEnd < 0 ? -1 : path.Find(L"\\", serverEnd + 1);
    if (serverEnd < 0 || serverEnd + 1 == path.GetLength()) {
        m_strRoot = serverEnd < 0 ? path : path.Left(serverEnd);   // a server alone
        return;
    }
    if (shareEnd < 0) {
        m_strRoot = path;
        m_strDirectory = L"\\";
        return;
    }
    m_strRoot = path.Left(shareEnd);
    SplitLocal(path.Mid(shareEnd), false);
}

void KvPath::SplitUnc(const KvString& path)
{
    if (::PathIsUNCServerW(path)) {
        m_strRoot = path;
        return;
    }
    if (::PathIsUNCServerShareW(path)) {
        m_strRoot = path;
        m_strDirectory = L"\\";
        return;
    }
    const wchar_t* text = path;
    const wchar_t* remainder = ::PathSkipRootW(text);
    if (!remainder) {
        m_strRoot = path;
        return;
    }
    int rootLength = static_cast<int>(remainder - text);
    if (rootLength > 0 && IsSeparator(text[rootLength - 1]))
        --rootLength;
    m_strRoot = path.Left(rootLength);
    SplitLocal(path.Mid(rootLength), false);
}

void KvPath::SplitUrl(const KvString& path)
{
    const wchar_t* text = path;
    const int length = path.GetLength();
    int restStart = path.Find(L"://");
    if (restStart >= 0) {
        restStart += 3;
    } else {
        // A scheme without "//" ("file:c:\\x"): the rest follows its colon.
        const int colon = path.Find(L":");
        restStart = colon >= 0 ? colon + 1 : 0;
    }
    int first = -1, last = -1, dot = -1;
    for (int i = restStart; i < length; ++i) {
        if (IsSeparator(text[i])) {
            if (first < 0)
                first = i;
            last = i;
        } else if (text[i] == L'.') {
            dot = i;
        }
    }
    if (first < 0) {
        m_strRoot = path;
        return;
    }
    if (dot < last)
        dot = -1;
    m_strRoot = path.Left(first);
    m_strDirectory = path.Mid(first, last - first + 1);
    if (last + 1 < length) {
        // A name that starts with its only dot (".cfg") is all title.
        if (dot > last + 1) {
            m_strFileTitle = path.Mid(last + 1, dot - last - 1);
            m_strExtension = path.Mid(dot);
        } else {
            m_strFileTitle = path.Mid(last + 1);
        }
    }
}

bool KvPath::GetParts(KvString& root, KvString& directory, KvString& fileTitle, KvString& extension) const
{
    root = m_strRoot;
    directory = m_strDirectory;
    fileTitle = m_strFileTitle;
    extension = m_strExtension;
    return true;
}

KvString KvPath::GetDirectory() const
{
    return m_strRoot + m_strDirectory;
}

KvString KvPath::GetFileName() const
{
    return m_strFileTitle + m_strExtension;
}

bool KvPath::MakePath(const KvString& root, const KvString& directory, const KvString& fileTitle,
                      const KvString& extension)
{
    KvString strRoot(root), strDir(directory), strTitle(fileTitle), strExt(extension);

    if (LastChar(strDir) == L'\\') {
        strDir.TrimRight(L"\\");
        // A bare "\\" still names the top of the drive: it must not vanish.
        if (strDir.IsEmpty())
            strDir = L"\\";
    }
    strDir.TrimRight();
    if (!strDir.IsEmpty() && !IsSeparator(LastChar(strDir)))
        strDir += L"\\";

    if (!strRoot.IsEmpty()) {
        if (strDir.IsEmpty()) {
            if (!IsDriveRelative(strRoot, strTitle, strExt))
                strDir = L"\\";
        } else if (!IsSeparator(strDir.GetAt(0)))
            strDir.Insert(0, L"\\");
        const bool isUnc = IsLongUnc(strRoot) || ::PathIsUNCW(strRoot) != FALSE;
        if (!isUnc && !::PathIsURLW(strRoot)) {
            strRoot.TrimRight(L"\\/");
            if (strRoot.Find(L":") != strRoot.GetLength() - 1)
                strRoot += L":";
        } else if (isUnc && LastChar(strRoot) == L'\\') {
            strRoot.TrimRight(L"\\");
        }
    }

    if (!strExt.IsEmpty() && strExt.GetAt(0) != L'.')
        strExt.Insert(0, L".");
    if (!strExt.IsEmpty())
        strExt.TrimRight();
    else
        strTitle.TrimRight();

    SetPath(strRoot + strDir + strTitle + strExt);
    return true;
}

bool KvPath::SetExtension(const KvString& extension)
{
    return MakePath(m_strRoot, m_strDirectory, m_strFileTitle, extension);
}

bool KvPath::SetFileName(const KvString& fileName)
{
    const int dot = fileName.ReverseFind(L'.');
    if (dot < 0)
        return MakePath(m_strRoot, m_strDirectory, fileName, KvString());
    return MakePath(m_strRoot, m_strDirectory, fileName.Left(dot), fileName.Mid(dot));
}

bool KvPath::SetDir(const KvString& directory)
{
    return MakePath(m_strRoot, directory, m_strFileTitle, m_strExtension);
}

bool KvPath::SetDirectory(const KvString& folder)
{
    KvString strFolder(folder);
    // An empty folder means none: the file name stays relative.
    if (!strFolder.IsEmpty() && !IsSeparator(LastChar(strFolder)))
        strFolder += L"\\";
    SetPath(strFolder + m_strFileTitle + m_strExtension);
    return true;
}

bool KvPath::AppendRelative(const KvPath& relative)
{
    if (!relative.HasNoRoot() || relative.HasFileTitle() || relative.HasExtension())
        return false;
    KvString relDir(relative.m_strDirectory);
    if (!IsSeparator(relDir.GetAt(0)))
        relDir.Insert(0, L"\\");
    // One "." segment joins the folders; canonicalising resolves it and any "..".
    const KvString combined = m_strDirectory + L"." + relDir;
    // The canonicaliser writes into a MAX_PATH buffer and does not check the input's length.
    if (combined.GetLength() >= MAX_PATH)
        return false;
    wchar_t canonical[MAX_PATH];
    if (!::PathCanonicalizeW(canonical, combined))
        return false;
    return MakePath(m_strRoot, canonical, m_strFileTitle, m_strExtension);
}

bool KvPath::AppendRelative(const KvString& relativeFolder)
{
    KvPath relative;
    relative.SetDir(relativeFolder);
    return AppendRelative(relative);
}

} // namespace KvOSAL
