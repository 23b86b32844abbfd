#pragma once
// WinINet sessions with MFC's CInternetSession interface: the root of the Internet classes
// (CInternetSession -> CHttpConnection -> CHttpFile), each owning its WinINet handle.
//
// Failures, decided once for all of these classes (MFC's rule):
//   - a call that makes a handle or moves data throws CInternetException* with WinINet's error:
//     the session's constructor, OpenURL, GetHttpConnection, CHttpConnection::OpenRequest,
//     CHttpFile::SendRequest, SendRequestEx and EndRequest, CInternetFile::Read, Write, Seek;
//     such a call that returns BOOL returns TRUE whenever it returns at all;
//   - a call that asks or sets a value returns FALSE and leaves the error in GetLastError():
//     SetOption, QueryOption, CHttpFile::AddRequestHeaders, QueryInfo, QueryInfoStatusCode,
//     CInternetFile::GetStatus;
//   - Close never fails visibly and may be called again; destructors close.
// Objects handed out by pointer (connections, files) belong to the caller, who deletes them;
// they hold their own handles and are closed before the session that made them.
#include "classlib/CHandleT.h"
#include <windows.h>
#include <wininet.h>

#include "classlib/CInternetException.h"
#include "classlib/CObject.h"
#include "classlib/CString.h"

class CHttpConnection;
class CHttpFile;

// Options of any of the classes' WinINet handles; FALSE with ERROR_INVALID_HANDLE for a closed
// (NULL) handle.
BOOL KvSetInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);
BOOL KvSetInternetOption(HINTERNET handle, DWORD option, DWORD value);
BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, DWORD& value);

class CInternetSession : public CObject {
public:
    // agent: the user agent sent with every request (none when NULL).
    explicit CInternetSession(LPCWSTR agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = PRE_CONFIG_INTERNET_ACCESS,
                              LPCWSTR proxyName = nullptr, LPCWSTR proxyBypass = nullptr,
                              DWORD flags = 0);
    ~CInternetSession() override;

    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    virtual void Close();

    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL SetOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;
    BOOL QueryOption(DWORD option, LPVOID buffer, LPDWORD bufferLength) const;

    // A GET of an http or https URL, sent at once; the answer's status is for the caller to
    // read. Other schemes throw ERROR_INTERNET_UNRECOGNIZED_SCHEME, a URL that does not parse
    // ERROR_INTERNET_INVALID_URL. headersLength -1: headers is zero-terminated.
    CHttpFile* OpenURL(LPCWSTR url, DWORD_PTR context = 1, DWORD flags = INTERNET_FLAG_TRANSFER_ASCII,
                       LPCWSTR headers = nullptr, DWORD headersLength = static_cast<DWORD>(-1));

    // port 0 (INTERNET_INVALID_PORT_NUMBER): the scheme's default.
    CHttpConnection* GetHttpConnection(LPCWSTR server, INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       LPCWSTR userName = nullptr, LPCWSTR password = nullptr);

    DWORD_PTR GetContext() const { return m_dwContext; }
    operator HINTERNET() const { return m_hSession; }
    // The handle becomes the caller's to close; the object is closed.
    HINTERNET Detach() noexcept { return m_hSession.Detach(); }

protected:
    CInternetHandle m_hSession;
    DWORD_PTR m_dwContext;
};
