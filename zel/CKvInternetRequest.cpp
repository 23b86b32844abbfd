#include "zel/CKvInternetRequest.h"

#include "zel/CKvTransferBounds.h"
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

struct CAbandonedHandles
{
    HMODULE module = nullptr;   // kept loaded while the thread runs
    HINTERNET handles[3] = {};  // request, connection, session
};

std::atomic<int> g_abandoned{0};
constexpr int kMostAbandoned = 8;

DWORD WINAPI CloseAbandoned(void* parameter)
{
    std::unique_ptr<CAbandonedHandles> abandoned(static_cast<CAbandonedHandles*>(parameter));
    for (HINTERNET handle : abandoned->handles)
        if (handle)
            ::InternetCloseHandle(handle);
    const HMODULE module = abandoned->module;
    abandoned.reset();
    --g_abandoned;
    ::FreeLibraryAndExitThread(module, 0);
}

} // namespace

void CKvInternetRequest::Abandon()
{
    auto abandoned = std::make_unique<CAbandonedHandles>();
    abandoned->handles[0] = request ? request->Detach() : nullptr;
    abandoned->handles[1] = connection ? connection->Detach() : nullptr;
    abandoned->handles[2] = session ? session->Detach() : nullptr;
    Close();
    if (++g_abandoned <= kMostAbandoned
        && ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CloseAbandoned),
                                &abandoned->module)) {
        const HANDLE thread = ::CreateThread(nullptr, 0, CloseAbandoned, abandoned.get(), 0, nullptr);
        if (thread) {
            abandoned.release();
            ::CloseHandle(thread);
            return;
        }
        ::FreeLibrary(abandoned->module);
    }
    --g_abandoned;
    abandoned.release();   // left open: see the header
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
