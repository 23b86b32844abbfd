#pragma once
// A URL split once into service, server, object (path and query) and port, as AfxParseURL
// splits it. A URL that does not parse, or whose scheme is unknown, leaves the service
// AFX_INET_SERVICE_UNK, the texts empty and the port 0.
#include "classlib/AfxParseURL.h"

class CUrlParts
{
public:
    explicit CUrlParts(LPCWSTR url);

    bool IsParsed() const { return service != AFX_INET_SERVICE_UNK; }
    bool IsHttps() const { return service == AFX_INET_SERVICE_HTTPS; }
    bool IsWeb() const { return service == AFX_INET_SERVICE_HTTP || IsHttps(); }

    DWORD service = AFX_INET_SERVICE_UNK;
    CString server;
    CString object;
    INTERNET_PORT port = 0;
};
