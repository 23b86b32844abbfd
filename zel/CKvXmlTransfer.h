#pragma once
// One transfer of the module's XML request object (CKvXmlHttpRequest.h): a WinINet GET whose
// answer is read within a deadline and a byte bound. It is shared by the request object and the
// thread that runs it; past the deadline the object gives up on it and the thread finishes
// alone, so that the transfer owns copies of all it needs.
#include "classlib/classlib.h"

#include <atomic>
#include <memory>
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
    ULONGLONG deadline = 0;
    ULONGLONG maxBytes = 0;
    // What came back.
    HRESULT hr = E_FAIL;
    long status = 0;
    CString statusText;
    CString headers;            // without the status line
    std::string body;
    ULONGLONG announced = 0;    // the Content-Length, when there is one

    // Runs the transfer on a thread of its own and waits for it until the deadline; false when
    // it did not end by then (the thread finishes alone). Without a thread it runs here.
    static bool RunWithinDeadline(const std::shared_ptr<CKvXmlTransfer>& transfer);

private:
    enum State { kRunning, kFinished, kAbandoned };

    // The whole transfer; the request is closed by the caller, after the answer is handed on.
    void Run(CKvInternetRequest& remote);
    static DWORD WINAPI RunDetached(void* parameter);
    // Until the transfer has ended (true) or the deadline has passed (false).
    bool WaitForEnd() const;
    HRESULT Fetch(CKvInternetRequest& remote);
    HRESULT ReadBody(CKvInternetRequest& remote);

    CKernelHandle m_done;       // set when the transfer has ended in time
    std::atomic<int> m_state{kRunning};
};

