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

    // Where a request with a body stands. WinINet keeps the connection of a closed request for
    // the next request to the same server (in this process, XMLHTTP's too), whatever state it
    // is in; Close makes sure that only a request that ended as HTTP expects leaves it.
    enum class Stage {
        Done,        // no body, or the answer read to its end
        Sending,     // the body started and perhaps not sent whole
        Receiving,   // the body sent, the answer perhaps not read to its end
    };
    void SetStage(Stage stage) { m_stage = stage; }

    // Closes the handles, request first.
    void Close();

    // A session with the given agent and the configured connect time-out and retries.
    void OpenSession(const CString& agent);

    // The configured send and receive time-outs on the request, so that a stalled server
    // ends the transfer.
    void SetRequestTimeouts();
    // How long the request's next reads may wait, from now on.
    void SetReceiveTimeout(DWORD milliseconds);

    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;

private:
    void DiscardConnection();
    void CloseInBackground();

    Stage m_stage = Stage::Done;
};
