#include "classlib/CInternetConnection.h"

CInternetConnection::CInternetConnection(CInternetSession* session, LPCWSTR server,
                                         INTERNET_PORT port, LPCWSTR userName, LPCWSTR password,
                                         DWORD service, DWORD_PTR context)
    : m_hConnection(nullptr), m_pSession(session), m_strServerName(server), m_nPort(port),
      m_dwContext(context)
{
    if (!session || !static_cast<HINTERNET>(*session))
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    m_hConnection.Attach(::InternetConnectW(*session, server, port, userName, password, service, 0, context));
    if (!m_hConnection)
        AfxThrowInternetException(context);
}

CInternetConnection::~CInternetConnection()
{
    Close();
}

void CInternetConnection::Close()
{
    m_hConnection.Close();
}

BOOL CInternetConnection::SetOption(DWORD option, DWORD value, DWORD flags)
{
    return KvSetInternetOption(m_hConnection, option, value);
}

BOOL CInternetConnection::QueryOption(DWORD option, DWORD& value) const
{
    return KvQueryInternetOption(m_hConnection, option, value);
}
