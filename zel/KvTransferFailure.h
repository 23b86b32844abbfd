#pragma once
// How the transfer operations answer for what their steps throw, as the host edge does through
// KvHostCall: a WinINet failure gives the operation's own result (and a log line, when it asks
// for one), any other exception E_FAIL. The exception is released.
#include <windows.h>

#include <utility>

struct KvTransferFailure
{
    HRESULT internet = E_FAIL;       // the result of a WinINet failure
    LPCWSTR internetLog = nullptr;   // its log line, %s the error's text; NULL: none
    bool logLastError = false;       // any other exception logs the thread's last error
};

// Inside a catch block only.
HRESULT KvTransferResultOfCaughtException(const KvTransferFailure& failure) noexcept;

// The body's result, or the result of what it threw.
template <class Body>
HRESULT KvTransferCall(const KvTransferFailure& failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return KvTransferResultOfCaughtException(failure);
    }
}

// E_FAIL for whatever the body throws, nothing logged.
template <class Body>
HRESULT KvTransferCall(Body&& body) noexcept
{
    return KvTransferCall(KvTransferFailure{}, std::forward<Body>(body));
}
