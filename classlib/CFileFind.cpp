#include "classlib/CFileFind.h"

namespace {

BOOL ToCTime(const FILETIME& fileTime, CTime& time)
{
    if (fileTime.dwLowDateTime == 0 && fileTime.dwHighDateTime == 0)
        return FALSE;
    time = CTime(fileTime);
    return TRUE;
}

bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

} // namespace

CFileFind::CFileFind() noexcept : m_hasFound(false), m_found(), m_next() {}

CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close() noexcept
{
    m_hFind.Close();
    m_hasFound = false;
    m_found = WIN32_FIND_DATAW();
}

BOOL CFileFind::FindFile(LPCWSTR name, DWORD /*unused*/)
{
    Close();
    if (!name || !*name)
        name = L"*.*";
    m_hFind.Attach(::FindFirstFileW(name, &m_next));
    if (!m_hFind)
        return FALSE;

    // The root is the pattern's folder: its full path without the last part.
    wchar_t* filePart = nullptr;
    const DWORD needed = ::GetFullPathNameW(name, 0, nullptr, nullptr);
    CString full;
    if (needed > 0) {
        const DWORD written = ::GetFullPathNameW(name, needed, full.GetBuffer(static_cast<int>(needed)), &filePart);
        full.ReleaseBuffer(written < needed ? static_cast<int>(written) : 0);
    }
    m_root = (filePart && !full.IsEmpty()) ? full.Left(static_cast<int>(filePart - full.GetString())) : full;
    if (m_root.GetLength() > 3 && IsSeparator(m_root[m_root.GetLength() - 1]))
        m_root = m_root.Left(m_root.GetLength() - 1);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_hFind)
        return FALSE;
    if (!m_next.cFileName[0]) {   // the last match has been handed out
        m_hasFound = false;
        return FALSE;
    }
    m_found = m_next;
    m_hasFound = true;
    if (::FindNextFileW(m_hFind, &m_next))
        return TRUE;
    m_next.cFileName[0] = L'\0';
    return FALSE;
}

CString CFileFind::GetFileName() const
{
    return m_hasFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    if (!m_hasFound)
        return CString();
    CString path = m_root;
    if (!path.IsEmpty() && !IsSeparator(path[path.GetLength() - 1]))
        path += L'\\';
    return path + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const
{
    return m_root;
}

ULONGLONG CFileFind::GetLength() const noexcept
{
    return m_hasFound ? ((static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow) : 0;
}

BOOL CFileFind::IsDots() const
{
    if (!IsDirectory())
        return FALSE;
    const wchar_t* name = m_found.cFileName;
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

BOOL CFileFind::MatchesMask(DWORD mask) const noexcept
{
    return m_hasFound && (m_found.dwFileAttributes & mask) != 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const noexcept
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const noexcept
{
    return m_hasFound && ToCTime(m_found.ftLastWriteTime, time);
}

BOOL CFileFind::GetCreationTime(CTime& time) const noexcept
{
    return m_hasFound && ToCTime(m_found.ftCreationTime, time);
}

BOOL CFileFind::GetLastAccessTime(CTime& time) const noexcept
{
    return m_hasFound && ToCTime(m_found.ftLastAccessTime, time);
}
