/*
 * Stores where a framework failure arose, writes it to the log and builds its text on request.
 */
#include "app/CKvZELException.h"

#include "logging/basic_log.h"
#include "zel/KvGlobal.h"

// Leaves the message empty; the public constructor delegates here, fills it in and only then calls
// LogCreation, so the log line carries the finished text.
CKvZELException::CKvZELException(LPCTSTR file, int line, HRESULT hr)
    : m_bDetailed(true), m_strFile(KvErrorText::SourceFileName(file)), m_nLine(line), m_hr(hr)
{
}

void CKvZELException::LogCreation() const
{
    // The address and the HRESULT are logged as 32-bit values; on 64-bit builds the address loses
    // its upper half.
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"THROW EXCEPTION (this=%08lx) %s, %ld, 0x%08lx, %s",
                   static_cast<DWORD>(reinterpret_cast<UINT_PTR>(this)),
                   static_cast<LPCTSTR>(m_strFile), static_cast<long>(m_nLine),
                   static_cast<DWORD>(m_hr), static_cast<LPCTSTR>(m_strMessage));
}

BOOL CKvZELException::GetErrorMessage(LPTSTR buffer, UINT max, PUINT helpContext) const
{
    if (max == 0)
        return FALSE;
    CString text = m_strMessage;
    if (m_bDetailed)
        text += KvErrorText::DetailLine(IDS_ZELEXCEPTION_DETAIL,
                                        GetProductVersion(KvErrorText::OwnModulePath()),
                                        static_cast<DWORD>(m_hr), m_strFile, m_nLine);
    return CopyErrorText(text, buffer, max, helpContext);
}
