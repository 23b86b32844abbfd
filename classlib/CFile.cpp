/*
 * Wraps a Win32 file handle and turns failed calls into thrown CFileException pointers. Open
 * translates the flags, stores the handle and full path, and marks the handle as owned; the read,
 * write, seek and lock methods then work on that handle directly. ThrowLastError attaches the
 * stored path to the system error. Close and Abort both return the object to its unopened state,
 * after which Open can be called again.
 */
#include "classlib/CFile.h"

#include "classlib/AfxFullPath.h"

#include <cwchar>

namespace {

CTime FromFileTime(const FILETIME& time)
{
    // An all-zero FILETIME means the file system gave no such time, so it maps to a default CTime
    // instead of a date in 1601.
    return (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) ? CTime() : CTime(time);
}

// BY_HANDLE_FILE_INFORMATION and WIN32_FILE_ATTRIBUTE_DATA name these fields alike.
template <typename FileInfo>
void CopyTimesAndSize(const FileInfo& info, CFileStatus& status)
{
    status.m_ctime = FromFileTime(info.ftCreationTime);
    status.m_atime = FromFileTime(info.ftLastAccessTime);
    status.m_mtime = FromFileTime(info.ftLastWriteTime);
    // The cast has to come before the shift, or the high half would be shifted as a 32-bit value.
    // High 1 and low 0x10 give 4294967312 bytes.
    status.m_size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Dropping FILE_ATTRIBUTE_NORMAL makes a plain file read as 0, which is the enum's normal; the
    // BYTE keeps only the low eight attribute bits.
    status.m_attribute = static_cast<BYTE>(info.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
}

void CopyName(const CString& name, WCHAR (&target)[MAX_PATH])
{
    // A name that does not fit with its terminator is left empty, not cut, since a shortened path
    // could name another file.
    const int length = name.GetLength() < MAX_PATH ? name.GetLength() : 0;
    wmemcpy(target, name.GetString(), length);
    target[length] = L'\0';
}

} // namespace

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() noexcept : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The destructor leaves an attached handle open, but Close, Abort and a second Open do close it.
CFile::CFile(HANDLE file) noexcept : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCWSTR fileName, UINT openFlags) : CFile()
{
    // This local exception only carries the details out of Open. A new one is thrown from the
    // heap, because catchers receive a pointer and call Delete on it.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Inside a destructor the virtual call reaches CFile's own Abort, not an override in a derived
    // class.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error)
{
    // Whatever was open is closed first, even if the new open then fails, and errors from that
    // close are ignored.
    if (m_hFile != hFileNull)
        Abort();

    DWORD access = GENERIC_READ;
    // Access and sharing are small numbers inside masked fields, not single bits, hence the
    // switches. For example 0x1021 (modeCreate, shareDenyWrite, modeWrite) gives GENERIC_WRITE,
    // FILE_SHARE_READ and CREATE_ALWAYS. Both shareCompat and shareExclusive end up with no
    // sharing.
    switch (openFlags & 3) {
    case modeWrite:     access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:            break;
    }
    DWORD share = 0;
    switch (openFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead:  share = FILE_SHARE_WRITE; break;
    case shareDenyNone:  share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:             break;
    }
    DWORD creation = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate: existing content is then kept, while
    // modeCreate alone empties the file.
    if (openFlags & modeCreate)
        creation = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (openFlags & osNoBuffer)       attributes |= FILE_FLAG_NO_BUFFERING;
    if (openFlags & osWriteThrough)   attributes |= FILE_FLAG_WRITE_THROUGH;
    if (openFlags & osRandomAccess)   attributes |= FILE_FLAG_RANDOM_ACCESS;
    if (openFlags & osSequentialScan) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;

    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, (openFlags & modeNoInherit) ? FALSE : TRUE};

    const CString path = AfxFullPath(fileName);
    const HANDLE file = ::CreateFileW(path, access, share, &security, creation, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The error code is read before anything else runs, since later calls may overwrite the
        // thread's last error.
        const LONG osError = static_cast<LONG>(::GetLastError());
        if (error) {
            error->m_lOsError = osError;
            error->m_cause = CFileException::OsErrorToException(osError);
            // The exception reports the name as the caller gave it; the expanded path is stored
            // only on success.
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_hFile = file;
    m_bCloseOnDelete = TRUE;
    m_strFileName = path;
    return TRUE;
}

void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    DWORD read = 0;
    if (!::ReadFile(m_hFile, buffer, count, &read, nullptr))
        ThrowLastError();
    // Fewer bytes than asked for is not an error; at the end of the file the result is 0.
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    DWORD written = 0;
    if (!::WriteFile(m_hFile, buffer, count, &written, nullptr))
        ThrowLastError();
    // A write that succeeds but stops short is reported as a full disk, with -1 because there is
    // no system error to pass on.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(m_hFile, distance, &position, from))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG length)
{
    // The end of file is set at the current position, so the seek must come first. The position
    // stays at the new end afterwards.
    Seek(static_cast<LONGLONG>(length), begin);
    if (!::SetEndOfFile(m_hFile))
        ThrowLastError();
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position;
    // Moving by zero from the current place reports the position without changing it.
    if (!::SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull && !::FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close()
{
    bool failed = false;
    LONG osError = 0;
    if (m_hFile != hFileNull) {
        failed = !::CloseHandle(m_hFile);
        // Read right after CloseHandle, before the string work below can disturb it; it is used
        // only if the close failed.
        osError = static_cast<LONG>(::GetLastError());
    }
    // The name is saved and the members are reset before the throw, so the exception still names
    // the file and the destructor does not close the handle again.
    const CString name = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (failed)
        CFileException::ThrowOsError(osError, name);
}

void CFile::Abort() noexcept
{
    if (m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

void CFile::LockRange(ULONGLONG position, ULONGLONG count)
{
    // Win32 takes each 64-bit value as two halves: position 0x100000010 is passed as low 0x10 and
    // high 1.
    if (!::LockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                    static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)))
        ThrowLastError();
}

void CFile::UnlockRange(ULONGLONG position, ULONGLONG count)
{
    if (!::UnlockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                      static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)))
        ThrowLastError();
}

CString CFile::GetFileName() const
{
    const int backslash = m_strFileName.ReverseFind(L'\\');
    const int slash = m_strFileName.ReverseFind(L'/');
    // The later separator wins. In "C:\dir\a.txt" it is at 6, so the name starts at 7; with no
    // separator both searches give -1 and the whole string is returned.
    return m_strFileName.Mid((backslash > slash ? backslash : slash) + 1);
}

CString CFile::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
    return dot >= 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

void CFile::SetFilePath(LPCWSTR path)
{
    m_strFileName = path;
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus();
    // The name is filled in before the handle is checked, so it is present even when FALSE is
    // returned.
    CopyName(m_strFileName, status.m_szFullName);
    if (m_hFile == hFileNull)
        return FALSE;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(m_hFile, &info))
        return FALSE;
    CopyTimesAndSize(info, status);
    return TRUE;
}

BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status)
{
    status = CFileStatus();
    const CString path = AfxFullPath(fileName);
    // Paths that CopyName would leave blank are refused here, so a TRUE result comes with a name.
    if (path.IsEmpty() || path.GetLength() >= MAX_PATH)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return FALSE;
    CopyName(path, status.m_szFullName);
    CopyTimesAndSize(data, status);
    return TRUE;
}

void CFile::Rename(LPCWSTR oldName, LPCWSTR newName)
{
    if (!::MoveFileW(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), oldName);
}

void CFile::Remove(LPCWSTR fileName)
{
    if (!::DeleteFileW(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), fileName);
}
