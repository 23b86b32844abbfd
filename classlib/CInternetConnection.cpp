#include "classlib/CInternetConnection.h"

CInternetConnection::CInternetConnection(CInternetSession* session, LPCWSTR server,
                                         INTERNET_PORT port, LPCWSTR userName, LPCWSTR password,
                                         DWORD service, DWORD_PTR context)
    : m_hConnection(nullptr), m_pSession(session), m_strServerName(server), m_nPort(port),
      m_dwContext(context)
{
    if (!session || !static_cast<HINTERNET>(*session))
        AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    m_hConnection = ::InternetConnectW(*session, server, port, userName, password, service, 0, context);
    if (!m_hConnection)
        AfxThrowInternetException(context);
}

CInternetConnection::~CInternetConnection()
{
    Close();
}

void CInternetConnection::Close()
{
    if (m_hConnection)
        ::InternetCloseHandle(m_hConnection);
    m_hConnection = nullptr;
}

BOOL CInternetConnection::SetOption(DWORD option, DWORD value, DWORD flags)
{
    if (!m_hConnection) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return ::InternetSetOptionW(m_hConnection, option, &value, sizeof(value));
}

BOOL CInternetConnection::QueryOption(DWORD option, DWORD& value) const
{
    if (!m_hConnection) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD length = sizeof(value);
    return ::InternetQueryOptionW(m_hConnection, option, &value, &length);
}
