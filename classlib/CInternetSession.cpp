/*
 * Opens a WinINet session and makes from it the objects that carry requests. OpenURL checks the
 * session handle, then the URL, then its scheme, and lets WinINet connect and send in one call;
 * GetHttpConnection passes the session to a new connection. Failures seen here leave as thrown
 * exceptions.
 */
#include "classlib/CInternetSession.h"

#include "classlib/CUrlParts.h"
#include "classlib/CHttpConnection.h"
#include "classlib/CHttpFile.h"

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType,
                                   LPCWSTR proxyName, LPCWSTR proxyBypass, DWORD flags)
    : CInternetObject(context)
{
    m_hInternet.Attach(::InternetOpenW(agent, accessType, proxyName, proxyBypass, flags));
    if (!m_hInternet)
        AfxThrowInternetException(m_dwContext);
}

CHttpFile* CInternetSession::OpenURL(LPCWSTR url, DWORD_PTR context, DWORD flags, LPCWSTR headers,
                                     DWORD headersLength)
{
    if (!m_hInternet)
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    const CUrlParts parts(url);
    if (!parts.IsParsed())
        AfxThrowInternetException(context, ERROR_INTERNET_INVALID_URL);
    if (!parts.IsWeb())
        AfxThrowInternetException(context, ERROR_INTERNET_UNRECOGNIZED_SCHEME);

    // The default length of -1 asks WinINet to measure a string; with no headers there is none, so
    // the length becomes 0.
    if (!headers)
        headersLength = 0;
    CInternetHandle file(::InternetOpenUrlW(m_hInternet, url, headers, headersLength, flags, context));
    if (!file)
        AfxThrowInternetException(context);
    CHttpFile* const opened = new CHttpFile(file, CHttpConnection::VerbName(CHttpConnection::HTTP_VERB_GET),
                                            parts.object, parts.server, context);
    // Without this the local and the file object would both hold the same handle.
    file.Detach();   // the file object owns it now
    return opened;
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, INTERNET_PORT port,
                                                     LPCWSTR userName, LPCWSTR password)
{
    return new CHttpConnection(this, server, port, userName, password);
}
