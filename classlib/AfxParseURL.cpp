#include "classlib/AfxParseURL.h"

namespace {

DWORD ServiceOf(INTERNET_SCHEME scheme)
{
    switch (scheme) {
    case INTERNET_SCHEME_FTP:    return AFX_INET_SERVICE_FTP;
    case INTERNET_SCHEME_GOPHER: return AFX_INET_SERVICE_GOPHER;
    case INTERNET_SCHEME_HTTP:   return AFX_INET_SERVICE_HTTP;
    case INTERNET_SCHEME_HTTPS:  return AFX_INET_SERVICE_HTTPS;
    case INTERNET_SCHEME_FILE:   return AFX_INET_SERVICE_FILE;
    case INTERNET_SCHEME_NEWS:   return AFX_INET_SERVICE_NEWS;
    case INTERNET_SCHEME_MAILTO: return AFX_INET_SERVICE_MAILTO;
    default:                     return AFX_INET_SERVICE_UNK;
    }
}

// The URL in the form the browser would send it; the text itself when that fails.
CString Canonical(LPCWSTR url)
{
    DWORD length = 0;
    ::InternetCanonicalizeUrlW(url, nullptr, &length, ICU_BROWSER_MODE);
    if (length == 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return CString(url);
    CString canonical;
    length += 1;
    if (!::InternetCanonicalizeUrlW(url, canonical.GetBuffer(static_cast<int>(length)), &length, ICU_BROWSER_MODE)) {
        canonical.ReleaseBuffer(0);
        return CString(url);
    }
    canonical.ReleaseBuffer(static_cast<int>(length));
    return canonical;
}

} // namespace

BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port)
{
    serviceType = AFX_INET_SERVICE_UNK;
    server.Empty();
    object.Empty();
    port = 0;
    if (!url || !*url)
        return FALSE;

    const CString text = Canonical(url);
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = 1;     // non-zero lengths with NULL pointers: point into the text
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (!::InternetCrackUrlW(text, static_cast<DWORD>(text.GetLength()), 0, &parts))
        return FALSE;

    serviceType = ServiceOf(parts.nScheme);
    if (serviceType == AFX_INET_SERVICE_UNK)
        return FALSE;
    server = CString(parts.lpszHostName, static_cast<int>(parts.dwHostNameLength));
    object = CString(parts.lpszUrlPath, static_cast<int>(parts.dwUrlPathLength));
    object += CString(parts.lpszExtraInfo, static_cast<int>(parts.dwExtraInfoLength));
    if (object.IsEmpty())
        object = L"/";
    port = parts.nPort;
    return TRUE;
}
