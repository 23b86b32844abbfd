#include "zel/CKvInternetRequest.h"

#include "zel/CKvTransferBounds.h"
#include "zel/KvSettings.h"

#include <algorithm>

namespace {

// The time a blocking call may wait; throws once the transfer's deadline has passed.
DWORD WaitOrThrow()
{
    if (CKvTransferBounds::Expired())
        AfxThrowInternetException(1, ERROR_INTERNET_TIMEOUT);
    return CKvTransferBounds::Wait(static_cast<DWORD>(GetTransferTimeout()));
}

} // namespace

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
    if (available == 0 || size == 0)
        return 0;
    WaitOrThrow();
    return request->Read(buffer, std::min<UINT>(size, available));
}
