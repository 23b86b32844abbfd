/*
 * Turns Win32 error codes into a small set of causes and causes into readable text that names the
 * file. ThrowOsError does the mapping and throws, while AfxThrowFileException takes a cause
 * already decided. GetErrorMessage builds its text later, from the stored cause and file name; the
 * system code is kept in m_lOsError but does not appear in the message.
 */
#include "classlib/CFileException.h"

#include "classlib/ClasslibPrompts.h"

namespace {

// Each format holds exactly one %s, matching the single name that GetErrorMessage passes to
// Format. A new text must keep to that.
LPCWSTR CauseFormat(int cause)
{
    switch (cause) {
    case CFileException::none:             return L"No error occurred while accessing %s.";
    case CFileException::fileNotFound:     return L"%s was not found.";
    case CFileException::badPath:          return L"%s contains an invalid path.";
    case CFileException::tooManyOpenFiles: return L"%s could not be opened: too many files are open.";
    case CFileException::accessDenied:     return L"Access to %s was denied.";
    case CFileException::invalidFile:      return L"An invalid file handle was used for %s.";
    case CFileException::removeCurrentDir: return L"%s could not be removed: it is the current folder.";
    case CFileException::directoryFull:    return L"%s could not be created: the folder is full.";
    case CFileException::badSeek:          return L"Moving the file position failed in %s.";
    case CFileException::hardIO:           return L"A hardware error occurred while accessing %s.";
    case CFileException::sharingViolation: return L"A sharing violation occurred while accessing %s.";
    case CFileException::lockViolation:    return L"A lock violation occurred while accessing %s.";
    case CFileException::diskFull:         return L"The disk is full while accessing %s.";
    case CFileException::endOfFile:        return L"An attempt was made to access %s past its end.";
    default:                               return L"An unexpected error occurred while accessing %s.";
    }
}

} // namespace

// An auto-delete choice is not passed on: the base constructor uses its default, so objects made
// by new are freed by Delete.
CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

BOOL CFileException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    // Checked here as well as in CopyErrorText, to avoid loading and formatting text that has
    // nowhere to go.
    if (!error || maxError == 0)
        return FALSE;
    CString text;
    // A cause the table does not know reads as the generic one.
    const int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : static_cast<int>(genericException);
    const CString name = m_strFileName.IsEmpty() ? AfxLoadPrompt(AFX_IDP_FILE_UNNAMED, L"an unnamed file") : m_strFileName;
    // Prompt ids run in step with the cause values, starting at AFX_IDP_FILE_CAUSE_FIRST for cause
    // 0. Renumbering the causes means reordering the prompts too.
    text.Format(AfxLoadPrompt(AFX_IDP_FILE_CAUSE_FIRST + static_cast<UINT>(cause), CauseFormat(cause)), name.GetString());
    return CopyErrorText(text, error, maxError, helpContext);
}

// Many codes share one cause: ERROR_INVALID_NAME and ERROR_PATH_NOT_FOUND both become badPath.
// Codes not listed become genericException, so callers that need the exact reason should read
// m_lOsError.
int CFileException::OsErrorToException(LONG osError) noexcept
{
    switch (osError) {
    case NO_ERROR:                  return none;
    case ERROR_FILE_NOT_FOUND:      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    // An existing file in the way counts as denied access, since there is no separate cause for it
    // here.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:         return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:   return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:       return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:         return hardIO;
    case ERROR_SHARING_VIOLATION:   return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:           return diskFull;
    case ERROR_HANDLE_EOF:          return endOfFile;
    default:                        return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName)
{
    // Thrown as a pointer to a heap object, so whoever catches it must call Delete once done.
    throw new CFileException(OsErrorToException(osError), osError, fileName);
}

void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName)
{
    // The cause is taken as given and not checked against osError; CFile::Write passes diskFull
    // with -1 this way.
    throw new CFileException(cause, osError, fileName);
}
