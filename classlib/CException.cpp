#include "classlib/CException.h"

#include "classlib/AfxMessageBox.h"
#include "classlib/CString.h"

#include <cwchar>

void CException::Delete() noexcept
{
    if (m_bAutoDelete > 0)
        delete this;
}

BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (error && maxError > 0)
        *error = L'\0';
    return FALSE;
}

BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext)
{
    return static_cast<const CException*>(this)->GetErrorMessage(error, maxError, helpContext);
}

int CException::ReportError(UINT type, UINT messageId)
{
    wchar_t text[512];
    if (static_cast<const CException*>(this)->GetErrorMessage(text, _countof(text)))
        return AfxMessageBox(text, type);
    if (messageId != 0)
        return AfxMessageBox(messageId, type);
    return AfxMessageBox(L"No error message is available.", type);
}

BOOL CException::CopyErrorText(LPCWSTR text, LPWSTR error, UINT maxError, PUINT helpContext) noexcept
{
    if (!error || maxError == 0)
        return FALSE;
    if (helpContext)
        *helpContext = 0;
    const size_t length = text ? wcsnlen(text, maxError - 1) : 0;
    wmemcpy(error, text ? text : L"", length);
    error[length] = L'\0';
    return TRUE;
}
