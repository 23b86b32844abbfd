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
#include "classlib/CInternetException.h"
#include "classlib/CInternetObject.h"
#include "classlib/CString.h"

class CHttpConnection;
class CHttpFile;

class CInternetSession : public CInternetObject {
public:
    // agent: the user agent sent with every request (none when NULL).
    explicit CInternetSession(LPCWSTR agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = PRE_CONFIG_INTERNET_ACCESS,
                              LPCWSTR proxyName = nullptr, LPCWSTR proxyBypass = nullptr,
                              DWORD flags = 0);

    // A GET of an http or https URL, sent at once; the answer's status is for the caller to
    // read. Other schemes throw ERROR_INTERNET_UNRECOGNIZED_SCHEME, a URL that does not parse
    // ERROR_INTERNET_INVALID_URL. headersLength -1: headers is zero-terminated.
    CHttpFile* OpenURL(LPCWSTR url, DWORD_PTR context = 1, DWORD flags = INTERNET_FLAG_TRANSFER_ASCII,
                       LPCWSTR headers = nullptr, DWORD headersLength = static_cast<DWORD>(-1));

    // port 0 (INTERNET_INVALID_PORT_NUMBER): the scheme's default.
    CHttpConnection* GetHttpConnection(LPCWSTR server, INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       LPCWSTR userName = nullptr, LPCWSTR password = nullptr);
};
