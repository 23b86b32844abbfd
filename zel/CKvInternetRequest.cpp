#include "zel/CKvInternetRequest.h"

#include "zel/KvSettings.h"

namespace {

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// The handles of a request handed to a thread of their own, closed request first.
struct COrphanedRequest
{
    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;
};

DWORD WINAPI CloseOrphanedRequest(void* orphan)
{
    delete static_cast<COrphanedRequest*>(orphan);
    ::FreeLibraryAndExitThread(ThisModule(), 0);
}

} // namespace

void CKvInternetRequest::Close()
{
    if (request && m_stage == Stage::Receiving)
        CloseInBackground();
    if (request && m_stage == Stage::Sending)
        DiscardConnection();
    m_stage = Stage::Done;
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

// The server would read the next request's bytes as the rest of the body: a read that fails at
// once closes the connection instead.
void CKvInternetRequest::DiscardConnection()
{
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 1);
    ::HttpEndRequestW(*request, nullptr, 0, 0);
}

// Before it lets the connection of an answer go, WinINet reads what is left of it for as long as
// more is there at once: the whole body of a server that keeps sending. That is left to a thread
// that holds the module meanwhile; the caller's thread closes when none can be started.
void CKvInternetRequest::CloseInBackground()
{
    std::unique_ptr<COrphanedRequest> orphan(new COrphanedRequest);
    orphan->request = std::move(request);
    orphan->connection = std::move(connection);
    orphan->session = std::move(session);
    HMODULE held = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThisModule), &held))
        return;
    const HANDLE thread = ::CreateThread(nullptr, 0, CloseOrphanedRequest, orphan.get(), 0, nullptr);
    if (!thread) {
        ::FreeLibrary(held);
        return;
    }
    orphan.release();
    ::CloseHandle(thread);
}

void CKvInternetRequest::OpenSession(const CString& agent)
{
    session.reset(new CInternetSession(agent, 1, PRE_CONFIG_INTERNET_ACCESS));
    session->SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, static_cast<DWORD>(GetTransferTimeout()));
    session->SetOption(INTERNET_OPTION_CONNECT_RETRIES, static_cast<DWORD>(GetTransferRetries()));
}

void CKvInternetRequest::SetRequestTimeouts()
{
    const DWORD timeout = static_cast<DWORD>(GetTransferTimeout());
    request->SetOption(INTERNET_OPTION_SEND_TIMEOUT, timeout);
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
}

void CKvInternetRequest::SetReceiveTimeout(DWORD milliseconds)
{
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, milliseconds != 0 ? milliseconds : 1);
}
