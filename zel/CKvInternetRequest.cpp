#include "zel/CKvInternetRequest.h"

#include "zel/CKvTransferBounds.h"
#include "zel/KvDetachedThread.h"
#include "zel/KvSettings.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The time a blocking call may wait; throws once the transfer's deadline has passed.
DWORD WaitOrThrow()
{
    if (CKvTransferBounds::Expired())
        AfxThrowInternetException(1, ERROR_INTERNET_TIMEOUT);
    return CKvTransferBounds::Wait(static_cast<DWORD>(GetTransferTimeout()));
}

// request, connection, session
using CHandleTriple = std::array<HINTERNET, 3>;

void CloseAll(const CHandleTriple& handles)
{
    for (HINTERNET handle : handles)
        if (handle)
            ::InternetCloseHandle(handle);
}

std::atomic<int> g_abandoned{0};
constexpr int kMostAbandoned = 8;

DWORD WINAPI CloseAbandoned(void* parameter)
{
    std::unique_ptr<CHandleTriple> handles(static_cast<CHandleTriple*>(parameter));
    CloseAll(*handles);
    handles.reset();
    --g_abandoned;
    EndDetachedThread();
}

// A send running on a thread of its own, and who closes the handles when it ends late.
struct CPendingSend
{
    enum State { kRunning, kFinished, kAbandoned };

    CHandleTriple handles = {};
    CString headers;
    CKernelHandle done;         // set when the send has ended in time
    std::atomic<int> state{kRunning};
    BOOL sent = FALSE;
    DWORD error = 0;
};

DWORD WINAPI SendPending(void* parameter)
{
    std::unique_ptr<std::shared_ptr<CPendingSend>> holder(static_cast<std::shared_ptr<CPendingSend>*>(parameter));
    CPendingSend& pending = **holder;
    const LPCWSTR headers = pending.headers.IsEmpty() ? nullptr : pending.headers.GetString();
    pending.sent = ::HttpSendRequestW(pending.handles[0], headers, static_cast<DWORD>(pending.headers.GetLength()),
                                      nullptr, 0);
    pending.error = pending.sent ? 0 : ::GetLastError();
    if (pending.state.exchange(CPendingSend::kFinished) == CPendingSend::kAbandoned)
        CloseAll(pending.handles);   // the caller has given up on the request
    else
        ::SetEvent(pending.done);
    holder.reset();
    EndDetachedThread();
}

} // namespace

CHandleTriple CKvInternetRequest::DetachAll()
{
    const CHandleTriple handles = {request ? request->Detach() : nullptr, connection ? connection->Detach() : nullptr,
                                   session ? session->Detach() : nullptr};
    Close();
    return handles;
}

void CKvInternetRequest::Abandon()
{
    auto handles = std::make_unique<CHandleTriple>(DetachAll());
    if (++g_abandoned <= kMostAbandoned && StartDetachedThread(CloseAbandoned, handles.get())) {
        handles.release();
        return;
    }
    --g_abandoned;
    handles.release();   // left open: see the header
}

void CKvInternetRequest::Send(const CString& headers)
{
    auto pending = std::make_shared<CPendingSend>();
    if (CKvTransferBounds::Active())
        pending->done.Attach(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto holder = std::make_unique<std::shared_ptr<CPendingSend>>(pending);
    pending->handles = {*request, *connection, *session};
    pending->headers = headers;
    if (!pending->done || !StartDetachedThread(SendPending, holder.get())) {
        request->SendRequest(headers);   // no deadline, or no thread: here and now
        return;
    }
    holder.release();
    const DWORD wait = CKvTransferBounds::Wait(INFINITE - 1);
    if (::WaitForSingleObject(pending->done, wait) != WAIT_OBJECT_0
        && pending->state.exchange(CPendingSend::kAbandoned) == CPendingSend::kRunning) {
        DetachAll();   // the send's thread closes them when WinINet lets it go
        AfxThrowInternetException(1, ERROR_INTERNET_TIMEOUT);
    }
    if (!pending->sent)
        AfxThrowInternetException(1, pending->error);
}

void CKvInternetRequest::Finish()
{
    if (m_abandonUnread && request && !m_answerEnded)
        Abandon();
    else
        Close();
}

void CKvInternetRequest::Close()
{
    if (request)
        request->Close();
    request.reset();
    if (connection)
        connection->Close();
    connection.reset();
    if (session)
        session->Close();
    session.reset();
}

void CKvInternetRequest::OpenSession(const CString& agent)
{
    session.reset(new CInternetSession(agent, 1, PRE_CONFIG_INTERNET_ACCESS));
    session->SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, static_cast<DWORD>(GetTransferTimeout()));
    session->SetOption(INTERNET_OPTION_CONNECT_RETRIES, static_cast<DWORD>(GetTransferRetries()));
}

void CKvInternetRequest::SetRequestTimeouts()
{
    m_answerEnded = false;   // a new request, its answer unread
    const DWORD timeout = WaitOrThrow();
    request->SetOption(INTERNET_OPTION_SEND_TIMEOUT, timeout);
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
}

UINT CKvInternetRequest::ReadAvailable(void* buffer, UINT size)
{
    // A read of a full buffer would wait for all of it; reading only what has arrived keeps
    // every wait within the deadline, also when the server sends a byte at a time.
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, WaitOrThrow());
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(*request, &available, 0, 0)) {
        // A wait that the deadline cut short ended in the deadline (some WinINets report the
        // time-out as a broken connection).
        const DWORD error = ::GetLastError();
        AfxThrowInternetException(1, CKvTransferBounds::Expired() ? ERROR_INTERNET_TIMEOUT : error);
    }
    if (available == 0) {
        m_answerEnded = true;
        return 0;
    }
    if (size == 0)
        return 0;
    WaitOrThrow();
    return request->Read(buffer, std::min<UINT>(size, available));
}
