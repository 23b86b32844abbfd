#include "zel/CKvInternetRequest.h"

#include "classlib/CKvMessagePump.h"
#include "logging/basic_log.h"
#include "zel/CKvTransferBounds.h"
#include "zel/KvDetachedThread.h"
#include "zel/KvSettings.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace {

[[noreturn]] void ThrowTimeout()
{
    AfxThrowInternetException(1, ERROR_INTERNET_TIMEOUT);
}

// The time a blocking call may wait; throws once the transfer's deadline has passed.
DWORD WaitOrThrow()
{
    if (CKvTransferBounds::Expired())
        ThrowTimeout();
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

// Handles closed off the caller's thread, in the order they came: closing an answer that was
// not read to its end can take as long as the service keeps sending it.
class CClosingQueue
{
public:
    static CClosingQueue& Instance()
    {
        static CClosingQueue* queue = new CClosingQueue;   // closers may outlive static destruction
        return *queue;
    }

    // With discardConnection, a request whose body was not sent whole first ends so that its
    // connection cannot serve the next request (the server would read that as the body's rest).
    void Push(const CHandleTriple& handles, bool discardConnection)
    {
        ::EnterCriticalSection(&m_lock);
        m_items.push_back({handles, discardConnection});
        const bool start = m_closers < CKvInternetRequest::kMostClosers && m_busy == m_closers;
        if (start)
            ++m_closers;
        ::LeaveCriticalSection(&m_lock);
        if (start && !StartDetachedThread(Serve, this)) {
            ::EnterCriticalSection(&m_lock);
            const bool none = --m_closers == 0;
            ::LeaveCriticalSection(&m_lock);
            if (none)
                ServeAll();   // no thread to be had: here rather than left open
        }
    }

private:
    struct CItem
    {
        CHandleTriple handles;
        bool discardConnection;
    };

    CClosingQueue() { ::InitializeCriticalSection(&m_lock); }

    static DWORD WINAPI Serve(void* parameter)
    {
        static_cast<CClosingQueue*>(parameter)->ServeAll(true);
        EndDetachedThread();
    }

    // A closer leaves the count as it finds the queue empty, under the same lock: an item
    // pushed a moment later then starts a closer of its own instead of waiting for one that
    // is on its way out.
    void ServeAll(bool closer = false)
    {
        for (;;) {
            ::EnterCriticalSection(&m_lock);
            if (m_items.empty()) {
                if (closer)
                    --m_closers;
                ::LeaveCriticalSection(&m_lock);
                return;
            }
            const CItem item = m_items.front();
            m_items.pop_front();
            ++m_busy;
            ::LeaveCriticalSection(&m_lock);
            if (item.discardConnection) {
                // A read that fails at once closes the connection.
                DWORD oneMs = 1;
                ::InternetSetOptionW(item.handles[0], INTERNET_OPTION_RECEIVE_TIMEOUT, &oneMs, sizeof(oneMs));
                ::HttpEndRequestW(item.handles[0], nullptr, 0, 0);
            }
            CloseAll(item.handles);
            ::EnterCriticalSection(&m_lock);
            --m_busy;
            ::LeaveCriticalSection(&m_lock);
        }
    }

    CRITICAL_SECTION m_lock;
    std::deque<CItem> m_items;
    int m_closers = 0;
    int m_busy = 0;
};

std::atomic<int> g_callThreads{0};

} // namespace

// One blocking WinINet call and its outcome.
struct CKvInternetRequest::CCall
{
    enum Kind { kSend, kSendEx, kWrite, kEndRequest, kRead };

    explicit CCall(Kind what) : kind(what) {}

    void Perform(HINTERNET handle)
    {
        switch (kind) {
        case kSend:
            ok = ::HttpSendRequestW(handle, headers.empty() ? nullptr : headers.c_str(),
                                    static_cast<DWORD>(headers.size()), nullptr, 0);
            break;
        case kSendEx: {
            INTERNET_BUFFERSW buffers = {};
            buffers.dwStructSize = sizeof(buffers);
            buffers.dwBufferTotal = count;
            ok = ::HttpSendRequestExW(handle, &buffers, nullptr, HSR_INITIATE, 1);
            break;
        }
        case kWrite:
            ok = TRUE;
            for (UINT done = 0; ok && done < size;) {
                DWORD written = 0;
                ok = ::InternetWriteFile(handle, static_cast<const BYTE*>(source) + done, size - done, &written);
                if (ok && written == 0) {
                    ::SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
                    ok = FALSE;
                }
                done += written;
            }
            break;
        case kEndRequest:
            ok = ::HttpEndRequestW(handle, nullptr, 0, 0);
            break;
        case kRead:
            ok = ::InternetReadFile(handle, target, size, &count);
            break;
        }
        error = ok ? 0 : ::GetLastError();
    }

    Kind kind;
    std::wstring headers;           // kSend
    const void* source = nullptr;   // kWrite
    void* target = nullptr;         // kRead
    UINT size = 0;                  // of either
    DWORD count = 0;                // kSendEx: the body's length; kRead: the bytes read
    BOOL ok = FALSE;
    DWORD error = 0;
};

// The thread that makes a request's blocking WinINet calls, one at a time, while the caller
// waits for each until the deadline. Past it the caller gives up on the request and the thread
// ends when WinINet lets it go.
class CKvInternetRequest::CBlockingCaller
{
public:
    // A thread for the calls; NULL, logged, when kMostCallThreads are running.
    static std::shared_ptr<CBlockingCaller> Start();

    // The call; false when the deadline passed before it ended: the thread is on its own then.
    bool Make(CCall& call, HINTERNET handle);
    void Quit();

private:
    enum State { kIdle, kBusy, kAbandoned };
    static DWORD WINAPI Serve(void* parameter);

    CCall m_call{CCall::kSend};
    std::vector<BYTE> m_data;       // of a read or write: the caller's buffer may go before the call ends
    HINTERNET m_handle = nullptr;
    bool m_quit = false;
    CKernelHandle m_requested;      // auto-reset
    CKernelHandle m_done;           // auto-reset
    std::atomic<int> m_state{kIdle};
};

std::shared_ptr<CKvInternetRequest::CBlockingCaller> CKvInternetRequest::CBlockingCaller::Start()
{
    if (g_callThreads.fetch_add(1) >= kMostCallThreads) {
        --g_callThreads;
        BasicLog_Write(g_pBasicLog, LOG_ERR,
                       L"Request refused: %d earlier requests are still held by their services, no thread is left",
                       kMostCallThreads);
        return nullptr;
    }
    auto caller = std::make_shared<CBlockingCaller>();
    caller->m_requested.Attach(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    caller->m_done.Attach(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    auto holder = std::make_unique<std::shared_ptr<CBlockingCaller>>(caller);
    if (!caller->m_requested || !caller->m_done || !StartDetachedThread(Serve, holder.get())) {
        --g_callThreads;
        return nullptr;
    }
    holder.release();
    return caller;
}

bool CKvInternetRequest::CBlockingCaller::Make(CCall& call, HINTERNET handle)
{
    m_call = call;
    if (call.kind == CCall::kWrite) {
        m_data.assign(static_cast<const BYTE*>(call.source), static_cast<const BYTE*>(call.source) + call.size);
        m_call.source = m_data.data();
    } else if (call.kind == CCall::kRead) {
        m_data.resize(call.size);
        m_call.target = m_data.data();
    }
    m_handle = handle;
    m_state = kBusy;
    ::SetEvent(m_requested);
    if (!CKvMessagePump(CKvTransferBounds::Wait(INFINITE - 1)).Wait(m_done)) {
        if (m_state.exchange(kAbandoned) == kBusy)
            return false;
        // It ended just now: its signal is on the way and must not end the next wait.
        ::WaitForSingleObject(m_done, INFINITE);
        m_state = kIdle;
    }
    call.ok = m_call.ok;
    call.error = m_call.error;
    call.count = m_call.count;
    if (call.kind == CCall::kRead && call.ok)
        std::copy_n(m_data.data(), std::min<size_t>(call.count, call.size), static_cast<BYTE*>(call.target));
    return true;
}

void CKvInternetRequest::CBlockingCaller::Quit()
{
    --g_callThreads;   // it is idle and ends now: the next request may have its place
    m_quit = true;
    ::SetEvent(m_requested);
}

DWORD WINAPI CKvInternetRequest::CBlockingCaller::Serve(void* parameter)
{
    std::unique_ptr<std::shared_ptr<CBlockingCaller>> holder(static_cast<std::shared_ptr<CBlockingCaller>*>(parameter));
    CBlockingCaller& caller = **holder;
    bool abandoned = false;
    while (!abandoned && ::WaitForSingleObject(caller.m_requested, INFINITE) == WAIT_OBJECT_0 && !caller.m_quit) {
        caller.m_call.Perform(caller.m_handle);
        // When the caller has given up, its handles are closed already.
        abandoned = caller.m_state.exchange(kIdle) == kAbandoned;
        if (!abandoned)
            ::SetEvent(caller.m_done);
    }
    holder.reset();
    if (abandoned)
        --g_callThreads;
    EndDetachedThread();
}

CKvInternetRequest::CKvInternetRequest(bool abandonUnread) : m_abandonUnread(abandonUnread) {}

CKvInternetRequest::~CKvInternetRequest()
{
    Finish();
}

void CKvInternetRequest::Make(CCall& call)
{
    if (!request || !*request)
        AfxThrowInternetException(1, ERROR_INVALID_HANDLE);
    if (!CKvTransferBounds::Active()) {
        call.Perform(*request);
    } else {
        WaitOrThrow();
        if (!m_caller)
            m_caller = CBlockingCaller::Start();
        if (!m_caller)
            ThrowTimeout();
        if (!m_caller->Make(call, *request)) {
            m_caller.reset();   // it ends by itself once WinINet lets it go
            m_stage = Stage::Done;
            Abandon(false);     // closed now: on Windows this ends the call
            ThrowTimeout();
        }
    }
    // A call that failed as its deadline came ended in the deadline: WinINet's own time-out of
    // the same length may come first, and some WinINets report it as a broken connection.
    if (!call.ok && CKvTransferBounds::Active() && CKvTransferBounds::Expired())
        ThrowTimeout();
    if (!call.ok)
        AfxThrowInternetException(1, call.error);
}

CHandleTriple CKvInternetRequest::DetachAll()
{
    const CHandleTriple handles = {request ? request->Detach() : nullptr, connection ? connection->Detach() : nullptr,
                                   session ? session->Detach() : nullptr};
    Close();
    return handles;
}

void CKvInternetRequest::Abandon(bool discardConnection)
{
    CClosingQueue::Instance().Push(DetachAll(), discardConnection);
}

void CKvInternetRequest::AbandonRequest()
{
    if (!request)
        return;
    const CHandleTriple handles = {request->Detach(), connection ? connection->Detach() : nullptr, nullptr};
    request.reset();
    connection.reset();
    m_stage = Stage::Done;
    CClosingQueue::Instance().Push(handles, false);
}

void CKvInternetRequest::Send(const CString& headers)
{
    CCall call(CCall::kSend);
    call.headers.assign(headers.GetString(), static_cast<size_t>(headers.GetLength()));
    Make(call);
}

void CKvInternetRequest::SendEx(DWORD total)
{
    // WinINet's own send time-out stays behind the step's deadline, so that the deadline
    // decides; it still ends a write that Wine cannot cancel.
    const DWORD timeout = static_cast<DWORD>(GetTransferTimeout());
    request->SetOption(INTERNET_OPTION_SEND_TIMEOUT, 2 * timeout);
    const CKvTransferBounds step(timeout, ~0ull);
    CCall call(CCall::kSendEx);
    call.count = total;
    Make(call);
}

void CKvInternetRequest::Write(const void* data, UINT size)
{
    const CKvTransferBounds step(static_cast<DWORD>(GetTransferTimeout()), ~0ull);
    CCall call(CCall::kWrite);
    call.source = data;
    call.size = size;
    Make(call);
}

void CKvInternetRequest::EndRequest()
{
    CCall call(CCall::kEndRequest);
    Make(call);
}

void CKvInternetRequest::Finish()
{
    const Stage stage = std::exchange(m_stage, Stage::Done);
    if (request && stage == Stage::Sending)
        Abandon(true);
    else if (request && (stage == Stage::Receiving || m_abandonUnread) && !m_answerEnded)
        Abandon(false);
    else
        Close();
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
    // One large read on the request's thread: it ends with the buffer full or the answer's end,
    // and the caller's wait for it with the deadline, however the server sends. WinINet's own
    // time-out still ends it when nothing comes at all.
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, WaitOrThrow());
    CCall call(CCall::kRead);
    call.target = buffer;
    call.size = size;
    Make(call);
    if (call.count == 0)
        m_answerEnded = true;
    return call.count;
}
