#pragma once
// The WinINet objects of one request: a session, its connection and the request on it,
// closed request first, then connection, then session, on every way out.
//
// Within a transfer's deadline (CKvTransferBounds.h) every call that can block on the service
// (the send, the body writes, the end of the request, the wait for the answer's next bytes)
// runs on a thread of the request's own while the caller waits in the one message pump
// (classlib/CKvMessagePump.h), its windows painted. At the deadline the caller gives the
// request up: its handles are closed at once on the closing thread (on Windows this ends the
// blocked call), and the call throws ERROR_INTERNET_TIMEOUT. Wine's WinINet cannot cancel a
// call blocked in the service's answer: such a thread stays until the service lets it go, so
// that at most kMostCallThreads exist at a time; a request that would need one more fails at
// once with a LOG_ERR line and the time-out.
//
// An answer not read to its end is never closed on the caller's thread: closing it makes
// Wine's WinINet read the rest first (as long as the service keeps it coming) so that the
// connection can be used again. Such handles go to the closing queue, served in order by at
// most kMostClosers threads; nothing is left open.
#include "classlib/classlib.h"

#include <array>
#include <memory>
#include <vector>

// The addresses and answers of this module's requests carry the user's token and frob: none of
// them is written to the Internet cache.
constexpr DWORD kKvNoCacheFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

class CKvInternetRequest
{
public:
    // With abandonUnread, a request whose answer was not read to its end goes to the closing
    // queue instead of being closed here, by Finish and on destruction.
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

    // Closes the handles here, request first, whatever the request's stage.
    void Close();
    // Closes the handles as the request's stage needs: a body not sent whole never leaves its
    // connection to a later request, and an answer not read to its end goes to the closing
    // queue.
    void Finish();
    // The request and its connection to the closing queue; the session stays for the next
    // request.
    void AbandonRequest();

    // Sends the request with the header lines (HttpSendRequest).
    void Send(const CString& headers);
    // Starts a request whose body of total bytes follows through Write (HttpSendRequestEx):
    // the connection and the headers. It and each Write must end within the configured
    // time-out, each on its own, or throw ERROR_INTERNET_TIMEOUT.
    void SendEx(DWORD total);
    void Write(const void* data, UINT size);
    // Ends a request sent with a body (HttpEndRequest).
    void EndRequest();

    // A session with the given agent and the configured connect time-out and retries.
    void OpenSession(const CString& agent);

    // The configured send and receive time-outs on a new request, so that a stalled server
    // ends the transfer; less when the transfer's deadline is nearer (CKvTransferBounds.h).
    void SetRequestTimeouts();
    // How long the request's next reads may wait, from now on.
    void SetReceiveTimeout(DWORD milliseconds);

    // The answer's next bytes, up to size: fewer only at the answer's end; 0 there. Within a
    // deadline the read runs on the request's thread, so that a server that drips cannot hold
    // the caller past it. Throws CInternetException* (ERROR_INTERNET_TIMEOUT once the deadline
    // has passed, or when the server sent nothing for the configured time-out).
    UINT ReadAvailable(void* buffer, UINT size);

    // The threads that may make blocking calls at a time, those left to a service that holds
    // them included, and the threads that serve the closing queue.
    static constexpr int kMostCallThreads = 4;
    static constexpr int kMostClosers = 2;

    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;

private:
    class CBlockingCaller;
    struct CCall;

    // The call on the request; on the request's thread within a transfer's deadline, here and
    // now without one. Failures throw.
    void Make(CCall& call);
    // The handles, request first, now the caller's; the objects closed.
    std::array<HINTERNET, 3> DetachAll();
    // Every handle to the closing queue.
    void Abandon(bool discardConnection);

    std::shared_ptr<CBlockingCaller> m_caller;

    bool m_abandonUnread;
    bool m_answerEnded = false;     // ReadAvailable reached the answer's end
    Stage m_stage = Stage::Done;
};
