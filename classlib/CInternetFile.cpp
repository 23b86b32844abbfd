#include "classlib/CInternetFile.h"

#include <algorithm>
#include <climits>
#include <cwchar>

CInternetFile::CInternetFile(HINTERNET file, LPCWSTR objectName, LPCWSTR server, DWORD_PTR context)
    : m_hInternetFile(nullptr), m_strServerName(server), m_dwContext(context)
{
    m_strFileName = objectName;
    m_hInternetFile.Attach(file);   // last: a constructor that throws leaves the handle to the caller
}

CInternetFile::~CInternetFile()
{
    Abort();
}

UINT CInternetFile::Read(void* buffer, UINT count)
{
    if (!m_hInternetFile)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_HANDLE);
    if (count == 0)
        return 0;
    DWORD read = 0;
    if (!::InternetReadFile(m_hInternetFile, buffer, count, &read))
        AfxThrowInternetException(m_dwContext);
    return read;
}

void CInternetFile::Write(const void* buffer, UINT count)
{
    if (!m_hInternetFile)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_HANDLE);
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    while (count > 0) {
        DWORD written = 0;
        if (!::InternetWriteFile(m_hInternetFile, bytes, count, &written))
            AfxThrowInternetException(m_dwContext);
        if (written == 0)
            AfxThrowInternetException(m_dwContext, ERROR_INTERNET_CONNECTION_ABORTED);
        bytes += written;
        count -= written;
    }
}

ULONGLONG CInternetFile::Seek(LONGLONG offset, UINT from)
{
    if (!m_hInternetFile)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_HANDLE);
    // WinINet moves within 32 bits; the high part must be NULL.
    if (offset < LONG_MIN || offset > LONG_MAX)
        AfxThrowInternetException(m_dwContext, ERROR_NEGATIVE_SEEK);
    ::SetLastError(NO_ERROR);
    const DWORD position = ::InternetSetFilePointer(m_hInternetFile, static_cast<LONG>(offset),
                                                    nullptr, from, m_dwContext);
    if (position == INVALID_SET_FILE_POINTER) {
        const DWORD error = ::GetLastError();
        AfxThrowInternetException(m_dwContext, error != NO_ERROR ? error : ERROR_NEGATIVE_SEEK);
    }
    return position;
}

void CInternetFile::Close()
{
    Abort();
}

void CInternetFile::Abort() noexcept
{
    m_hInternetFile.Close();
}

BOOL CInternetFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus();
    const size_t length = std::min<size_t>(static_cast<size_t>(m_strFileName.GetLength()),
                                           _countof(status.m_szFullName) - 1);
    wmemcpy(status.m_szFullName, m_strFileName.GetString(), length);
    if (!m_hInternetFile) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL CInternetFile::SetOption(DWORD option, DWORD value, DWORD flags)
{
    return KvSetInternetOption(m_hInternetFile, option, value);
}

BOOL CInternetFile::QueryOption(DWORD option, DWORD& value) const
{
    return KvQueryInternetOption(m_hInternetFile, option, value);
}

CString CInternetFile::GetFileURL() const
{
    CString url;
    if (!m_hInternetFile)
        return url;
    DWORD length = 0;
    ::InternetQueryOptionW(m_hInternetFile, INTERNET_OPTION_URL, nullptr, &length);
    if (length == 0)
        return url;
    // The length is in bytes and counts the terminator.
    const int characters = static_cast<int>(length / sizeof(WCHAR)) + 1;
    LPWSTR buffer = url.GetBuffer(characters);
    length = static_cast<DWORD>(characters * sizeof(WCHAR));
    const BOOL ok = ::InternetQueryOptionW(m_hInternetFile, INTERNET_OPTION_URL, buffer, &length);
    url.ReleaseBuffer(ok ? static_cast<int>(wcsnlen(buffer, characters)) : 0);
    return url;
}
