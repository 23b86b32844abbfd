#pragma once
// The WinINet objects of one request: a session, its connection and the request on it,
// closed request first, then connection, then session, on every way out.
#include "classlib/classlib.h"

#include <memory>

class CKvInternetRequest
{
public:
    CKvInternetRequest() = default;
    CKvInternetRequest(const CKvInternetRequest&) = delete;
    CKvInternetRequest& operator=(const CKvInternetRequest&) = delete;
    ~CKvInternetRequest() { Close(); }

    void Close();

    // A session with the given agent and the configured connect time-out and retries.
    void OpenSession(const CString& agent);

    // The configured send and receive time-outs on the request, so that a stalled server
    // ends the transfer; less when the transfer's deadline is nearer (CKvTransferBounds.h).
    void SetRequestTimeouts();

    // Up to size bytes of the answer, as many as have arrived, waiting for the first of them no
    // longer than the time-out or the transfer's deadline allow; 0 at the answer's end. Throws
    // CInternetException* (ERROR_INTERNET_TIMEOUT once the deadline has passed).
    UINT ReadAvailable(void* buffer, UINT size);

    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;
};
