#pragma once
// A connection of a CInternetSession to one server (MFC's CInternetConnection). Its failures
// follow the rule written beside CInternetSession.
#include "classlib/CHandleT.h"
#include "classlib/CInternetSession.h"

class CInternetConnection : public CInternetObject {
public:
    CInternetSession* GetSession() const { return m_pSession; }
    CString GetServerName() const { return m_strServerName; }
    INTERNET_PORT GetPort() const { return m_nPort; }

protected:
    // Connects at once; throws CInternetException* when WinINet refuses.
    CInternetConnection(CInternetSession* session, LPCWSTR server, INTERNET_PORT port,
                        LPCWSTR userName, LPCWSTR password, DWORD service, DWORD_PTR context);

    CInternetSession* m_pSession;
    CString m_strServerName;
    INTERNET_PORT m_nPort;
};
