#include "zel/CKvInternetRequest.h"

#include "zel/CKvTransferBounds.h"
#include "zel/KvDetachedThread.h"
#include "zel/KvSettings.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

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

// Waits for the event until the deadline. The thread's windows keep being drawn and messages
// sent to them answered meanwhile; posted messages and input stay queued, so that nothing new
// starts on the waiting thread.
bool WaitWithinDeadline(HANDLE event)
{
    for (;;) {
        const DWORD woken = ::MsgWaitForMultipleObjects(1, &event, FALSE, CKvTransferBounds::Wait(INFINITE - 1),
                                                        QS_SENDMESSAGE | QS_PAINT);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken != WAIT_OBJECT_0 + 1)
            return false;   // the deadline, or a failed wait
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_PAINT))
            ::DispatchMessageW(&msg);
    }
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

} // namespace

// The thread that makes a request's blocking WinINet calls, one at a time; the caller waits for
// each until the deadline. Past it the caller gives up on the request, and the thread closes the
// handles when WinINet lets it go, and ends.
class CKvInternetRequest::CBlockingCaller
{
public:
    enum Call { kSend, kEndRequest, kQueryAvailable, kQuit };

    // A thread for the calls; NULL when none can be had.
    static std::shared_ptr<CBlockingCaller> Start();

    // The call on the handles (request first); false when the deadline passed before it ended:
    // the handles are the thread's then.
    bool Make(Call call, const CHandleTriple& handles);
    void Quit();

    CString headers;            // of kSend
    BOOL ok = FALSE;
    DWORD error = 0;
    DWORD available = 0;        // of kQueryAvailable

private:
    enum State { kIdle, kBusy, kAbandoned };
    static DWORD WINAPI Serve(void* parameter);

    Call m_call = kQuit;
    CHandleTriple m_handles = {};
    CKernelHandle m_requested;  // auto-reset
    CKernelHandle m_done;       // auto-reset
    std::atomic<int> m_state{kIdle};
};

std::shared_ptr<CKvInternetRequest::CBlockingCaller> CKvInternetRequest::CBlockingCaller::Start()
{
    auto caller = std::make_shared<CBlockingCaller>();
    caller->m_requested.Attach(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    caller->m_done.Attach(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!caller->m_requested || !caller->m_done)
        return nullptr;
    auto holder = std::make_unique<std::shared_ptr<CBlockingCaller>>(caller);
    if (!StartDetachedThread(Serve, holder.get()))
        return nullptr;
    holder.release();
    return caller;
}

bool CKvInternetRequest::CBlockingCaller::Make(Call call, const CHandleTriple& handles)
{
    m_call = call;
    m_handles = handles;
    m_state = kBusy;
    ::SetEvent(m_requested);
    if (WaitWithinDeadline(m_done))
        return true;
    if (m_state.exchange(kAbandoned) == kBusy)
        return false;
    // It ended just now: its signal is on the way and must not end the next wait.
    m_state = kIdle;
    ::WaitForSingleObject(m_done, INFINITE);
    return true;
}

void CKvInternetRequest::CBlockingCaller::Quit()
{
    m_call = kQuit;
    ::SetEvent(m_requested);
}

DWORD WINAPI CKvInternetRequest::CBlockingCaller::Serve(void* parameter)
{
    std::unique_ptr<std::shared_ptr<CBlockingCaller>> holder(static_cast<std::shared_ptr<CBlockingCaller>*>(parameter));
    CBlockingCaller& caller = **holder;
    while (::WaitForSingleObject(caller.m_requested, INFINITE) == WAIT_OBJECT_0 && caller.m_call != kQuit) {
        if (caller.m_call == kSend) {
            const LPCWSTR headers = caller.headers.IsEmpty() ? nullptr : caller.headers.GetString();
            caller.ok = ::HttpSendRequestW(caller.m_handles[0], headers, static_cast<DWORD>(caller.headers.GetLength()),
                                           nullptr, 0);
        } else if (caller.m_call == kEndRequest) {
            caller.ok = ::HttpEndRequestW(caller.m_handles[0], nullptr, 0, 0);
        } else {
            caller.ok = ::InternetQueryDataAvailable(caller.m_handles[0], &caller.available, 0, 0);
        }
        caller.error = caller.ok ? 0 : ::GetLastError();
        if (caller.m_state.exchange(kIdle) == kAbandoned) {
            CloseAll(caller.m_handles);   // the caller has given up on the request
            break;
        }
        ::SetEvent(caller.m_done);
    }
    holder.reset();
    EndDetachedThread();
}

CKvInternetRequest::CKvInternetRequest(bool abandonUnread) : m_abandonUnread(abandonUnread) {}

CKvInternetRequest::~CKvInternetRequest()
{
    Finish();
}

bool CKvInternetRequest::Call(int call)
{
    if (!CKvTransferBounds::Active())
        return false;
    if (!m_caller)
        m_caller = CBlockingCaller::Start();
    if (!m_caller)
        return false;
    if (!m_caller->Make(static_cast<CBlockingCaller::Call>(call), {*request, *connection, *session})) {
        m_caller.reset();   // it ends by itself after closing the handles
        DetachAll();
        AfxThrowInternetException(1, ERROR_INTERNET_TIMEOUT);
    }
    if (!m_caller->ok)
        AfxThrowInternetException(1, m_caller->error);
    return true;
}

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
    if (m_caller || CKvTransferBounds::Active()) {
        if (!m_caller)
            m_caller = CBlockingCaller::Start();
        if (m_caller)
            m_caller->headers = headers;
    }
    if (!Call(CBlockingCaller::kSend))
        request->SendRequest(headers);   // no deadline, or no thread: here and now
}

void CKvInternetRequest::EndRequest()
{
    if (!Call(CBlockingCaller::kEndRequest))
        request->EndRequest(0, nullptr, 1);   // no deadline, or no thread: here and now
}

void CKvInternetRequest::Finish()
{
    const Stage stage = std::exchange(m_stage, Stage::Done);
    if (request && stage == Stage::Sending)
        DiscardConnection();
    if (request && (stage == Stage::Receiving || m_abandonUnread) && !m_answerEnded)
        Abandon();
    else
        Close();
}

// The server would read the next request's bytes as the rest of the body: a read that fails at
// once closes the connection instead.
void CKvInternetRequest::DiscardConnection()
{
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 1);
    ::HttpEndRequestW(*request, nullptr, 0, 0);
}

void CKvInternetRequest::Close()
{
    if (m_caller)
        m_caller->Quit();
    m_caller.reset();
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

void CKvInternetRequest::SetReceiveTimeout(DWORD milliseconds)
{
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, milliseconds != 0 ? milliseconds : 1);
}

UINT CKvInternetRequest::ReadAvailable(void* buffer, UINT size)
{
    // A read of a full buffer would wait for all of it; reading only what has arrived keeps
    // every wait within the deadline, also when the server sends a byte at a time.
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, WaitOrThrow());
    DWORD available = 0;
    try {
        if (Call(CBlockingCaller::kQueryAvailable))
            available = m_caller->available;
        else if (!::InternetQueryDataAvailable(*request, &available, 0, 0))
            AfxThrowInternetException(1);
    } catch (CInternetException* e) {
        // A wait that the deadline cut short ended in the deadline (some WinINets report the
        // time-out as a broken connection).
        if (CKvTransferBounds::Expired())
            e->m_dwError = ERROR_INTERNET_TIMEOUT;
        throw;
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
