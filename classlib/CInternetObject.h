#pragma once
// What a session and its connections share: one owned WinINet handle with its context and
// options, and a Close that may be called again. Failures follow the rule written beside
// CInternetSession.
#include "classlib/CHandleT.h"
#include <windows.h>
#include <wininet.h>

#include "classlib/CObject.h"

// Options of any of the Internet classes' WinINet handles; FALSE with ERROR_INVALID_HANDLE for
// a closed (NULL) handle.
BOOL KvSetInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);
BOOL KvSetInternetOption(HINTERNET handle, DWORD option, DWORD value);
BOOL KvQueryInternetOption(HINTERNET handle, DWORD option, DWORD& value);

class CInternetObject : public CObject {
public:
    ~CInternetObject() override;

    CInternetObject(const CInternetObject&) = delete;
    CInternetObject& operator=(const CInternetObject&) = delete;

    virtual void Close();

    // WinINet takes no flags here; they are kept for MFC's signatures.
    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL SetOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;
    BOOL QueryOption(DWORD option, LPVOID buffer, LPDWORD bufferLength) const;

    DWORD_PTR GetContext() const { return m_dwContext; }
    operator HINTERNET() const { return m_hInternet; }
    // The handle becomes the caller's to close; the object is closed.
    HINTERNET Detach() noexcept { return m_hInternet.Detach(); }

protected:
    // The derived constructor attaches the handle.
    explicit CInternetObject(DWORD_PTR context) : m_hInternet(nullptr), m_dwContext(context) {}

    CInternetHandle m_hInternet;
    DWORD_PTR m_dwContext;
};
