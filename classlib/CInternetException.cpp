#include "classlib/CInternetException.h"

#include "classlib/CString.h"
#include "classlib/SystemMessage.h"

CInternetException::CInternetException(DWORD error) : m_dwContext(0), m_dwError(error) {}

BOOL CInternetException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    CString text;
    if (m_dwError >= INTERNET_ERROR_BASE && m_dwError < INTERNET_ERROR_BASE + 1000) {
        if (const HMODULE wininet = ::GetModuleHandleW(L"wininet.dll"))
            text = KvSystemMessageText(m_dwError, FORMAT_MESSAGE_FROM_HMODULE, wininet);
    } else {
        text = KvSystemMessageText(m_dwError);
    }
    if (text.IsEmpty())
        text.Format(L"Internet error %lu.", m_dwError);
    return CopyErrorText(text, error, maxError, helpContext);
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error)
{
    if (error == 0)
        error = ::GetLastError();
    CInternetException* const exception = new CInternetException(error);
    exception->m_dwContext = context;
    throw exception;
}
