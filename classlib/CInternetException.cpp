#include "classlib/CInternetException.h"

#include "classlib/CString.h"

namespace {

CString MessageText(DWORD source, HMODULE module, DWORD error)
{
    LPWSTR buffer = nullptr;
    const DWORD length = ::FormatMessageW(source | FORMAT_MESSAGE_ALLOCATE_BUFFER
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          module, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                          nullptr);
    const CLocalMemory owner(buffer);   // the copy below may throw
    CString text;
    if (length && buffer)
        text = CString(buffer, static_cast<int>(length));
    text.TrimRight();
    return text;
}

} // namespace

CInternetException::CInternetException(DWORD error) : m_dwContext(0), m_dwError(error) {}

BOOL CInternetException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    CString text;
    if (m_dwError >= INTERNET_ERROR_BASE && m_dwError < INTERNET_ERROR_BASE + 1000) {
        if (const HMODULE wininet = ::GetModuleHandleW(L"wininet.dll"))
            text = MessageText(FORMAT_MESSAGE_FROM_HMODULE, wininet, m_dwError);
    } else {
        text = MessageText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, m_dwError);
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
