#include "classlib/CHttpFile.h"

#include <algorithm>

CHttpFile::CHttpFile(HINTERNET request, LPCWSTR verb, LPCWSTR objectName, LPCWSTR server,
                     DWORD_PTR context)
    : CInternetFile(nullptr, objectName, server, context), m_strVerb(verb)
{
    m_hInternetFile.Attach(request);   // taken only once nothing here can throw any more
}

BOOL CHttpFile::AddRequestHeaders(LPCWSTR headers, DWORD modifiers, int length)
{
    if (!m_hInternetFile) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!headers) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ::HttpAddRequestHeadersW(m_hInternetFile, headers, static_cast<DWORD>(length), modifiers);
}

BOOL CHttpFile::AddRequestHeaders(const CString& headers, DWORD modifiers)
{
    return AddRequestHeaders(headers.GetString(), modifiers, headers.GetLength());
}

BOOL CHttpFile::SendRequest(LPCWSTR headers, DWORD headersLength, LPVOID optional,
                            DWORD optionalLength)
{
    if (!m_hInternetFile)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_HANDLE);
    if (!headers)
        headersLength = 0;
    if (!::HttpSendRequestW(m_hInternetFile, headers, headersLength, optional, optionalLength))
        AfxThrowInternetException(m_dwContext);
    return TRUE;
}

BOOL CHttpFile::SendRequest(const CString& headers, LPVOID optional, DWORD optionalLength)
{
    return SendRequest(headers.IsEmpty() ? nullptr : headers.GetString(),
                       static_cast<DWORD>(headers.GetLength()), optional, optionalLength);
}

BOOL CHttpFile::SendRequestEx(DWORD totalLength, DWORD flags, DWORD_PTR context)
{
    if (!m_hInternetFile)
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = totalLength;
    if (!::HttpSendRequestExW(m_hInternetFile, &buffers, nullptr, flags, context))
        AfxThrowInternetException(context);
    return TRUE;
}

BOOL CHttpFile::EndRequest(DWORD flags, LPINTERNET_BUFFERS buffersOut, DWORD_PTR context)
{
    if (!m_hInternetFile)
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    if (!::HttpEndRequestW(m_hInternetFile, buffersOut, flags, context))
        AfxThrowInternetException(context);
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) const
{
    if (!m_hInternetFile) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return ::HttpQueryInfoW(m_hInternetFile, infoLevel, buffer, bufferLength, index);
}

BOOL CHttpFile::QueryInfo(DWORD infoLevel, CString& value, LPDWORD index) const
{
    if (infoLevel & (HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_FLAG_SYSTEMTIME)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Ask for the size with a copy of the index: a failed query must not move the caller's.
    DWORD sizeIndex = index ? *index : 0;
    DWORD bytes = 0;
    if (QueryInfo(infoLevel, nullptr, &bytes, &sizeIndex))
        bytes = 0;
    else if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    const int characters = static_cast<int>(bytes / sizeof(WCHAR)) + 1;
    CString text;
    LPWSTR buffer = text.GetBuffer(characters);
    bytes = static_cast<DWORD>(characters * sizeof(WCHAR));
    if (!QueryInfo(infoLevel, buffer, &bytes, index)) {
        const DWORD error = ::GetLastError();
        text.ReleaseBuffer(0);
        ::SetLastError(error);
        return FALSE;
    }
    // Raw headers (HTTP_QUERY_RAW_HEADERS) are separated by NULs: keep them, up to the size given.
    text.ReleaseBuffer(static_cast<int>(std::min<DWORD>(bytes / sizeof(WCHAR), characters - 1)));
    value = text;
    return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& statusCode) const
{
    DWORD code = 0;
    DWORD bytes = sizeof(code);
    if (!QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &bytes, nullptr))
        return FALSE;
    statusCode = code;
    return TRUE;
}
