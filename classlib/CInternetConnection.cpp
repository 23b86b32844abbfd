#include "classlib/CInternetConnection.h"

CInternetConnection::CInternetConnection(CInternetSession* session, LPCWSTR server,
                                         INTERNET_PORT port, LPCWSTR userName, LPCWSTR password,
                                         DWORD service, DWORD_PTR context)
    : CInternetObject(context), m_pSession(session), m_strServerName(server), m_nPort(port)
{
    if (!session || !static_cast<HINTERNET>(*session))
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    m_hInternet.Attach(::InternetConnectW(*session, server, port, userName, password, service, 0, context));
    if (!m_hInternet)
        AfxThrowInternetException(context);
}
