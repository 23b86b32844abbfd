#pragma once
// One transfer of the module's XML request object (CKvXmlHttpRequest.h): a WinINet GET whose
// answer is read within a deadline and a byte bound (CKvTransferBounds.h); the request's blocking
// calls run on a thread of its own (CKvInternetRequest.h), so that no service holds the caller
// past the deadline.
#include "classlib/classlib.h"

#include <string>

class CKvInternetRequest;

class CKvXmlTransfer
{
public:
    // What to fetch.
    CString server;
    CString object;
    INTERNET_PORT port = 0;
    bool secure = false;
    CString method;
    CString agent;
    CString headerLines;
    // What came back.
    HRESULT hr = E_FAIL;
    long status = 0;
    CString statusText;
    CString headers;            // without the status line
    std::string body;
    ULONGLONG announced = 0;    // the Content-Length, when there is one

    // The whole transfer within the bounds in force (deadline, byte bound); the answer's request
    // is left in remote, for the caller to close once the answer is handed on.
    void Run(CKvInternetRequest& remote);

private:
    HRESULT Fetch(CKvInternetRequest& remote);
    HRESULT ReadBody(CKvInternetRequest& remote);
};
