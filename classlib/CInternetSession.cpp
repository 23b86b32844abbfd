#include "classlib/CInternetSession.h"

#include "classlib/CUrlParts.h"
#include "classlib/CHttpConnection.h"
#include "classlib/CHttpFile.h"

namespace {

bool IsOpen(HINTERNET handle)
{
    if (handle)
        return true;
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

BOOL KvSetInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    return IsOpen(handle) && ::InternetSetOptionW(handle, option, buffer, bufferLength);
}

BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    return IsOpen(handle) && ::InternetQueryOptionW(handle, option, buffer, bufferLength);
}

BOOL KvSetInternetOption(HINTERNET handle, DWORD option, DWORD value)
{
    return KvSetInternetOption(handle, option, &value, sizeof(value));
}

BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, DWORD& value)
{
    DWORD length = sizeof(value);
    return KvQueryInternetOption(handle, option, &value, &length);
}

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType,
                                   LPCWSTR proxyName, LPCWSTR proxyBypass, DWORD flags)
    : m_hSession(nullptr), m_dwContext(context)
{
    m_hSession.Attach(::InternetOpenW(agent, accessType, proxyName, proxyBypass, flags));
    if (!m_hSession)
        AfxThrowInternetException(m_dwContext);
}

CInternetSession::~CInternetSession()
{
    Close();
}

void CInternetSession::Close()
{
    m_hSession.Close();
}

BOOL CInternetSession::SetOption(DWORD option, DWORD value, DWORD flags)
{
    return KvSetInternetOption(m_hSession, option, value);
}

BOOL CInternetSession::SetOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD flags)
{
    // WinINet takes no flags here; they are kept for MFC's signature.
    return KvSetInternetOption(m_hSession, option, buffer, bufferLength);
}

BOOL CInternetSession::QueryOption(DWORD option, DWORD& value) const
{
    return KvQueryInternetOption(m_hSession, option, value);
}

BOOL CInternetSession::QueryOption(DWORD option, LPVOID buffer, LPDWORD bufferLength) const
{
    return KvQueryInternetOption(m_hSession, option, buffer, bufferLength);
}

CHttpFile* CInternetSession::OpenURL(LPCWSTR url, DWORD_PTR context, DWORD flags, LPCWSTR headers,
                                     DWORD headersLength)
{
    if (!m_hSession)
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    const CUrlParts parts(url);
    if (!parts.IsParsed())
        AfxThrowInternetException(context, ERROR_INTERNET_INVALID_URL);
    if (!parts.IsWeb())
        AfxThrowInternetException(context, ERROR_INTERNET_UNRECOGNIZED_SCHEME);

    if (!headers)
        headersLength = 0;
    CInternetHandle file(::InternetOpenUrlW(m_hSession, url, headers, headersLength, flags, context));
    if (!file)
        AfxThrowInternetException(context);
    CHttpFile* const opened = new CHttpFile(file, CHttpConnection::VerbName(CHttpConnection::HTTP_VERB_GET),
                                            parts.object, parts.server, context);
    file.Detach();   // the file object owns it now
    return opened;
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, INTERNET_PORT port,
                                                     LPCWSTR userName, LPCWSTR password)
{
    return new CHttpConnection(this, server, port, userName, password);
}
