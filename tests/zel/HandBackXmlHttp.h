#pragma once
// Test support: an XMLHTTP request object that fetches over WinINet without following
// redirects and, like a component that refuses to follow one, fails its send for a redirect
// answer, handing the status and "Location" back to the caller. An https URL is fetched over
// plain http from the same host and port (the stand-in service speaks no TLS), and its first
// send can be made to fail as before a host has been opened in the browser.
#include "zel/msxml_decl.h"

#include <string>
#include <vector>

class CKvHttpFile;
template <class T> class CComPtr;

struct HandBackSettings
{
    int failingHttpsSends = 0;          // sends of https requests that fail before one goes out
    int created = 0;                    // request objects handed out
    std::vector<std::wstring> opened;   // URLs given to open, in order
};

// The settings that the objects share; Reset() before each test.
HandBackSettings& HandBack();
void ResetHandBack();

// A source for CKvHttpFile::SetXmlHttpSource.
HRESULT CreateHandBackRequest(CComPtr<IXMLHTTPRequest>& request);
