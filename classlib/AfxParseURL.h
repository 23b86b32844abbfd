#pragma once
// Splits a URL into service, server, object (path and query) and port.
#include <windows.h>
#include <wininet.h>
#include "classlib/CString.h"

constexpr DWORD AFX_INET_SERVICE_FTP = INTERNET_SERVICE_FTP;
constexpr DWORD AFX_INET_SERVICE_GOPHER = INTERNET_SERVICE_GOPHER;
constexpr DWORD AFX_INET_SERVICE_HTTP = INTERNET_SERVICE_HTTP;
constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;
constexpr DWORD AFX_INET_SERVICE_FILE = AFX_INET_SERVICE_UNK + 1;
constexpr DWORD AFX_INET_SERVICE_MAILTO = AFX_INET_SERVICE_UNK + 2;
constexpr DWORD AFX_INET_SERVICE_MID = AFX_INET_SERVICE_UNK + 3;
constexpr DWORD AFX_INET_SERVICE_CID = AFX_INET_SERVICE_UNK + 4;
constexpr DWORD AFX_INET_SERVICE_NEWS = AFX_INET_SERVICE_UNK + 5;
constexpr DWORD AFX_INET_SERVICE_NNTP = AFX_INET_SERVICE_UNK + 6;
constexpr DWORD AFX_INET_SERVICE_PROSPERO = AFX_INET_SERVICE_UNK + 7;
constexpr DWORD AFX_INET_SERVICE_TELNET = AFX_INET_SERVICE_UNK + 8;
constexpr DWORD AFX_INET_SERVICE_WAIS = AFX_INET_SERVICE_UNK + 9;
constexpr DWORD AFX_INET_SERVICE_AFS = AFX_INET_SERVICE_UNK + 10;
constexpr DWORD AFX_INET_SERVICE_HTTPS = AFX_INET_SERVICE_UNK + 11;

// FALSE (service AFX_INET_SERVICE_UNK, texts empty, port 0) when the URL does not parse or
// its scheme is unknown. An empty object becomes "/". The port is the scheme's default when
// the URL names none.
BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port);
