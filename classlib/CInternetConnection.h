#pragma once
// A connection of a CInternetSession to one server (MFC's CInternetConnection). Its failures
// follow the rule written beside CInternetSession.
#include "classlib/CHandleT.h"
#include "classlib/CInternetSession.h"

class CInternetConnection : public CObject {
public:
    ~CInternetConnection() override;

    CInternetConnection(const CInternetConnection&) = delete;
    CInternetConnection& operator=(const CInternetConnection&) = delete;

    virtual void Close();

    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;

    CInternetSession* GetSession() const { return m_pSession; }
    CString GetServerName() const { return m_strServerName; }
    INTERNET_PORT GetPort() const { return m_nPort; }
    DWORD_PTR GetContext() const { return m_dwContext; }
    operator HINTERNET() const { return m_hConnection; }
    // The handle becomes the caller's to close; the object is closed.
    HINTERNET Detach() noexcept { return m_hConnection.Detach(); }

protected:
    // Connects at once; throws CInternetException* when WinINet refuses.
    CInternetConnection(CInternetSession* session, LPCWSTR server, INTERNET_PORT port,
                        LPCWSTR userName, LPCWSTR password, DWORD service, DWORD_PTR context);

    CInternetHandle m_hConnection;
    CInternetSession* m_pSession;
    CString m_strServerName;
    INTERNET_PORT m_nPort;
    DWORD_PTR m_dwContext;
};
