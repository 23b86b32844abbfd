#include "zel/CKvInternetRequest.h"

#include "zel/KvSettings.h"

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
    const DWORD timeout = static_cast<DWORD>(GetTransferTimeout());
    request->SetOption(INTERNET_OPTION_SEND_TIMEOUT, timeout);
    request->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
}
