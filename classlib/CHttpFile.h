#pragma once
// An HTTP request and its answer (MFC's CHttpFile). Sending throws CInternetException*;
// adding headers and reading answer headers return FALSE (rule beside CInternetSession).
#include "classlib/CInternetFile.h"

class CHttpConnection;

class CHttpFile : public CInternetFile {
public:
    // Owns request, a handle from HttpOpenRequest or InternetOpenUrl, once constructed; when
    // the constructor throws, the handle is still the caller's to close.
    CHttpFile(HINTERNET request, LPCWSTR verb, LPCWSTR objectName, LPCWSTR server,
              DWORD_PTR context);

    // One or more "Name: value" lines, each ending in CRLF; length -1: zero-terminated.
    BOOL AddRequestHeaders(LPCWSTR headers, DWORD modifiers = HTTP_ADDREQ_FLAG_ADD_IF_NEW,
                           int length = -1);
    BOOL AddRequestHeaders(const CString& headers, DWORD modifiers = HTTP_ADDREQ_FLAG_ADD_IF_NEW);

    BOOL SendRequest(LPCWSTR headers = nullptr, DWORD headersLength = 0, LPVOID optional = nullptr,
                     DWORD optionalLength = 0);
    BOOL SendRequest(const CString& headers, LPVOID optional = nullptr, DWORD optionalLength = 0);
    // Starts a request whose body of totalLength bytes follows through Write.
    BOOL SendRequestEx(DWORD totalLength, DWORD flags = HSR_INITIATE, DWORD_PTR context = 1);
    BOOL EndRequest(DWORD flags = 0, LPINTERNET_BUFFERS buffersOut = nullptr, DWORD_PTR context = 1);

    // HttpQueryInfo into the caller's buffer (bufferLength in bytes, in and out).
    BOOL QueryInfo(DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index = nullptr) const;
    // A header or the raw headers as text; the number and date forms are refused.
    BOOL QueryInfo(DWORD infoLevel, CString& value, LPDWORD index = nullptr) const;
    BOOL QueryInfoStatusCode(DWORD& statusCode) const;

    CString GetVerb() const { return m_strVerb; }

protected:
    CString m_strVerb;
};
