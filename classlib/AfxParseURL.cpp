#include "classlib/AfxParseURL.h"

#include "classlib/CString.h"

namespace {

struct CSchemeService
{
    const wchar_t* scheme;
    DWORD service;
};

// Schemes the cracker does not type itself are told apart by name.
const CSchemeService kSchemes[] = {
    { L"ftp", AFX_INET_SERVICE_FTP },       { L"gopher", AFX_INET_SERVICE_GOPHER },
    { L"http", AFX_INET_SERVICE_HTTP },     { L"https", AFX_INET_SERVICE_HTTPS },
    { L"file", AFX_INET_SERVICE_FILE },     { L"mailto", AFX_INET_SERVICE_MAILTO },
    { L"mid", AFX_INET_SERVICE_MID },       { L"cid", AFX_INET_SERVICE_CID },
    { L"news", AFX_INET_SERVICE_NEWS },     { L"nntp", AFX_INET_SERVICE_NNTP },
    { L"prospero", AFX_INET_SERVICE_PROSPERO }, { L"telnet", AFX_INET_SERVICE_TELNET },
    { L"wais", AFX_INET_SERVICE_WAIS },     { L"afs", AFX_INET_SERVICE_AFS },
};

DWORD ServiceOfScheme(const wchar_t* scheme, DWORD length)
{
    for (const CSchemeService& entry : kSchemes) {
        if (wcslen(entry.scheme) == length && _wcsnicmp(entry.scheme, scheme, length) == 0)
            return entry.service;
    }
    return AFX_INET_SERVICE_UNK;
}

CString Part(const wchar_t* text, DWORD length)
{
    return text != nullptr ? CString(text, static_cast<int>(length)) : CString();
}

} // namespace

BOOL AfxParseURL(LPCWSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort)
{
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = 0;
    if (pstrURL == nullptr || *pstrURL == 0)
        return FALSE;

    // Lengths of 1 with no buffers: the cracker points into the text instead of copying.
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = 1;
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (!::InternetCrackUrlW(pstrURL, 0, 0, &parts))
        return FALSE;

    strServer = Part(parts.lpszHostName, parts.dwHostNameLength);
    strObject = Part(parts.lpszUrlPath, parts.dwUrlPathLength) + Part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (strObject.IsEmpty())
        strObject = L"/";
    nPort = parts.nPort;
    dwServiceType = ServiceOfScheme(parts.lpszScheme, parts.dwSchemeLength);
    return dwServiceType != AFX_INET_SERVICE_UNK;
}
