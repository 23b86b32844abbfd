#pragma once
// A failed WinINet call of the Internet classes. Thrown and caught by pointer, released with
// Delete(); which calls throw it is written beside CInternetSession.
#include <windows.h>
#include <wininet.h>
#include "classlib/CException.h"

class CInternetException : public CException {
public:
    explicit CInternetException(DWORD error);

    // WinINet's own text for the error (the system's for a non-WinINet code), else a text
    // naming the number.
    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
    using CException::GetErrorMessage;

    DWORD_PTR m_dwContext;
    DWORD m_dwError;
};

// Throws a new CInternetException; an error of 0 takes the thread's last error.
[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);
