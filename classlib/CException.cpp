/*
 * Tracks whether an exception object came from new, so that Delete frees only those, and supplies
 * the default error text and message box. The class's operator new leaves the block's address in a
 * per-thread slot, and the constructor that runs next compares it with its own address.
 */
#include "classlib/CException.h"

#include "classlib/AfxMessageBox.h"
#include "classlib/CString.h"
#include "classlib/ClasslibPrompts.h"

#include <cwchar>
#include <new>

namespace {

// The block that this thread's last "new" of an exception returned; its constructor runs next.
thread_local void* t_pNewException = nullptr;

} // namespace

CException::CException(BOOL autoDelete) noexcept : m_bAutoDelete(FALSE)
{
    // A match uses up the slot, so a later object built at the same address without new cannot
    // pass for a heap one.
    if (t_pNewException == static_cast<void*>(this)) {
        t_pNewException = nullptr;
        m_bAutoDelete = autoDelete;
    }
}

void* CException::operator new(std::size_t bytes)
{
    void* const block = ::operator new(bytes);
    t_pNewException = block;
    return block;
}

void CException::operator delete(void* block) noexcept
{
    ::operator delete(block);
}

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
    // The cast picks the const overload, the one that CFileException overrides. Text beyond 511
    // characters is cut.
    if (static_cast<const CException*>(this)->GetErrorMessage(text, _countof(text)))
        return AfxMessageBox(text, type);
    if (messageId != 0)
        return AfxMessageBox(messageId, type);
    return AfxMessageBox(AfxLoadPrompt(AFX_IDP_NO_ERROR_MESSAGE, L"No error message is available."), type);
}

BOOL CException::CopyErrorText(LPCWSTR text, LPWSTR error, UINT maxError, PUINT helpContext) noexcept
{
    if (!error || maxError == 0)
        return FALSE;
    if (helpContext)
        *helpContext = 0;
    // One place is kept for the terminator: with maxError 5, "Access" becomes "Acce". Null text
    // gives an empty string and still TRUE.
    const size_t length = text ? wcsnlen(text, maxError - 1) : 0;
    wmemcpy(error, text ? text : L"", length);
    error[length] = L'\0';
    return TRUE;
}
