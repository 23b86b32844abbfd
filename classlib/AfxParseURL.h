#pragma once
// Splits a URL into its service type, server, object (path and query) and port.
#include <windows.h>
#include <wininet.h>

class CString;

enum : DWORD {
    AFX_INET_SERVICE_FTP      = INTERNET_SERVICE_FTP,
    AFX_INET_SERVICE_GOPHER   = INTERNET_SERVICE_GOPHER,
    AFX_INET_SERVICE_HTTP     = INTERNET_SERVICE_HTTP,
    AFX_INET_SERVICE_UNK      = 0x1000,
    AFX_INET_SERVICE_FILE     = 0x1001,
    AFX_INET_SERVICE_MAILTO   = 0x1002,
    AFX_INET_SERVICE_MID      = 0x1003,
    AFX_INET_SERVICE_CID      = 0x1004,
    AFX_INET_SERVICE_NEWS     = 0x1005,
    AFX_INET_SERVICE_NNTP     = 0x1006,
    AFX_INET_SERVICE_PROSPERO = 0x1007,
    AFX_INET_SERVICE_TELNET   = 0x1008,
    AFX_INET_SERVICE_WAIS     = 0x1009,
    AFX_INET_SERVICE_AFS      = 0x100A,
    AFX_INET_SERVICE_HTTPS    = 0x100B,
};

// FALSE (service AFX_INET_SERVICE_UNK) for an empty text or one without a known service.
// The object is "/" when the URL names no path.
BOOL AfxParseURL(LPCWSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort);
