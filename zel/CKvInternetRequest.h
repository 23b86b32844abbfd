#pragma once
// The WinINet objects of one request: a session, its connection and the request on it,
// closed request first, then connection, then session, on every way out.
#include "classlib/classlib.h"

#include <array>
#include <memory>

// The addresses and answers of this module's requests carry the user's token and frob: none of
// them is written to the Internet cache.
constexpr DWORD kKvNoCacheFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

class CKvInternetRequest
{
public:
    // With abandonUnread, a request whose answer was not read to its end is abandoned (below)
    // instead of closed, by Finish and on destruction.
    explicit CKvInternetRequest(bool abandonUnread = false);
    CKvInternetRequest(const CKvInternetRequest&) = delete;
    CKvInternetRequest& operator=(const CKvInternetRequest&) = delete;
    ~CKvInternetRequest();

    // Where a request with a body stands. WinINet keeps the connection of a closed request for
    // the next request to the same server (in this process, XMLHTTP's too), whatever state it
    // is in; Finish makes sure that only a request that ended as HTTP expects leaves it.
    enum class Stage {
        Done,        // no body, or the answer read to its end
        Sending,     // the body started and perhaps not sent whole
        Receiving,   // the body sent, the answer perhaps not read to its end
    };
    void SetStage(Stage stage) { m_stage = stage; }

    // Closes the handles, request first, whatever the request's stage.
    void Close();
    // Closes the handles as the request's stage needs: a body not sent whole never leaves its
    // connection to a later request, and an answer not read to its end is abandoned.
    void Finish();
    // Closes a request whose answer was not read to its end without waiting: closing it may read
    // the rest of the answer first, so that the connection can be used again (Wine's WinINet
    // does), which a large or endless answer would make as long. The handles are closed on a
    // thread of their own, in the same order; with too many such closes still running, they are
    // left open rather than hold the caller.
    void Abandon();

    // Sends the request with the header lines. Within a transfer's deadline (CKvTransferBounds.h)
    // this and the waits of ReadAvailable run on a thread of the request's own, since WinINet's
    // time-outs hold for each read, not for a connection that is never made or a line dripped a
    // byte at a time: past the deadline the request is left to that thread, which closes it when
    // WinINet returns, and the call throws ERROR_INTERNET_TIMEOUT. Failures throw
    // CInternetException*.
    void Send(const CString& headers);
    // Ends a request sent with a body (HttpEndRequest), within the deadline as Send.
    void EndRequest();

    // A session with the given agent and the configured connect time-out and retries.
    void OpenSession(const CString& agent);

    // The configured send and receive time-outs on a new request, so that a stalled server
    // ends the transfer; less when the transfer's deadline is nearer (CKvTransferBounds.h).
    void SetRequestTimeouts();
    // How long the request's next reads may wait, from now on.
    void SetReceiveTimeout(DWORD milliseconds);

    // Up to size bytes of the answer, as many as have arrived, waiting for the first of them no
    // longer than the time-out or the transfer's deadline allow; 0 at the answer's end. Throws
    // CInternetException* (ERROR_INTERNET_TIMEOUT once the deadline has passed).
    UINT ReadAvailable(void* buffer, UINT size);

    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;

private:
    class CBlockingCaller;

    // The call (a CBlockingCaller::Call) on the request's thread within the deadline; false
    // without a deadline or a thread, when the caller makes it itself.
    bool Call(int call);
    // The handles, request first, now the caller's; the objects closed.
    std::array<HINTERNET, 3> DetachAll();
    void DiscardConnection();

    std::shared_ptr<CBlockingCaller> m_caller;

    bool m_abandonUnread;
    bool m_answerEnded = false;     // ReadAvailable reached the answer's end
    Stage m_stage = Stage::Done;
};
