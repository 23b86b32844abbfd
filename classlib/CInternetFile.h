#pragma once
// An open WinINet file: the answer of a request read and the body of a request written
// (MFC's CInternetFile). Read, Write and Seek throw CInternetException*; the rule for all
// Internet classes is written beside CInternetSession.
#include "classlib/CHandleT.h"
#include "classlib/CFile.h"
#include "classlib/CInternetSession.h"

class CInternetFile : public CFile {
public:
    ~CInternetFile() override;

    // Up to count bytes of the answer; 0 at its end.
    UINT Read(void* buffer, UINT count) override;
    // All count bytes go to the request body.
    void Write(const void* buffer, UINT count) override;
    // Moves in the answer (as far as WinINet can: it needs the answer's size for an end-relative
    // move); returns the new position.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void Flush() override {}     // nothing is buffered here
    void Close() override;
    void Abort() noexcept override;

    // A cleared record whose full name is the object's name (path and query, cut to the
    // field); FALSE once the file is closed. Times and size are not the answer's: the headers
    // carry those.
    BOOL GetStatus(CFileStatus& status) const override;
    using CFile::GetStatus;

    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;

    // The URL WinINet reached; empty when it cannot tell.
    virtual CString GetFileURL() const;

    DWORD_PTR GetContext() const { return m_dwContext; }
    operator HINTERNET() const { return m_hInternetFile; }
    // The handle becomes the caller's to close; the object is closed.
    HINTERNET Detach() noexcept { return m_hInternetFile.Detach(); }

protected:
    // Owns file, a WinINet handle from OpenURL or HttpOpenRequest, once constructed; when the
    // constructor throws, the handle is still the caller's to close.
    CInternetFile(HINTERNET file, LPCWSTR objectName, LPCWSTR server, DWORD_PTR context);

    CInternetHandle m_hInternetFile;
    CString m_strServerName;
    DWORD_PTR m_dwContext;
};
