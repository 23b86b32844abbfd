#pragma once
// Walks the files matching a pattern, with MFC's CFileFind interface:
//   BOOL more = finder.FindFile(L"C:\\dir\\*.*");
//   while (more) { more = finder.FindNextFile(); ... finder.GetFilePath() ... }
#include <windows.h>
#include <commdlg.h>   // GetFileTitle is a macro there; keep the member's name the same everywhere
#include "classlib/CHandleT.h"
#include "classlib/CObject.h"
#include "classlib/CString.h"
#include "classlib/CTime.h"

class CFileFind : public CObject {
public:
    CFileFind() noexcept;
    ~CFileFind() override;

    // Starts a search (NULL: "*.*"); FALSE when nothing matches.
    virtual BOOL FindFile(LPCWSTR name = nullptr, DWORD unused = 0);
    // Moves to the next match; FALSE when that match is the last one.
    virtual BOOL FindNextFile();
    void Close() noexcept;

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const;
    ULONGLONG GetLength() const noexcept;

    BOOL IsDots() const;
    BOOL IsDirectory() const noexcept { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const noexcept { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const noexcept { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const noexcept { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const noexcept { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL MatchesMask(DWORD mask) const noexcept;

    BOOL GetLastWriteTime(FILETIME* time) const noexcept;
    BOOL GetLastWriteTime(CTime& time) const noexcept;
    BOOL GetCreationTime(CTime& time) const noexcept;
    BOOL GetLastAccessTime(CTime& time) const noexcept;

private:
    CFindHandle m_hFind;
    bool m_hasFound;           // FindNextFile has been called: m_found is valid
    WIN32_FIND_DATAW m_found;  // the current match
    WIN32_FIND_DATAW m_next;   // fetched ahead, so FindNextFile can tell whether it is the last
    CString m_root;            // folder of the pattern, as a full path
};
