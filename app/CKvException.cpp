/*
 * Turns a stored failure into text: the message, then a detail line if the exception is a detailed
 * one. The module's version is looked up when the text is requested, not when the exception is
 * thrown.
 */
#include "app/CKvException.h"

#include "classlib/Format.h"

#include <memory>

namespace {

// The module's file version from the fixed part of its version resource; empty without one.
CString OwnFileVersion()
{
    // Any failed step yields an empty version, so the error text still appears without it.
    const CString path = KvErrorText::OwnModulePath();
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return CString();
    std::unique_ptr<BYTE[]> block(new BYTE[size]());
    if (!::GetFileVersionInfoW(path, 0, size, block.get()))
        return CString();
    // Will point into block, so the numbers have to be formatted before block goes out of scope.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.get(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return CString();
    return CString(KvFormatting::ToString(L"%ld.%ld.%ld.%ld",
                                          static_cast<long>(HIWORD(info->dwFileVersionMS)),
                                          static_cast<long>(LOWORD(info->dwFileVersionMS)),
                                          static_cast<long>(HIWORD(info->dwFileVersionLS)),
                                          static_cast<long>(LOWORD(info->dwFileVersionLS)))
                       .c_str());
}

} // namespace

CKvException::CKvException(LPCTSTR file, int line, DWORD code)
    : m_bDetailed(true), m_strFile(KvErrorText::SourceFileName(file)), m_nLine(line), m_dwCode(code)
{
}

BOOL CKvException::GetErrorMessage(LPTSTR buffer, UINT max, PUINT helpContext) const
{
    // With no room for even a terminator, the buffer is left untouched.
    if (max == 0)
        return FALSE;
    CString text = m_strMessage;
    if (m_bDetailed)
        text += KvErrorText::DetailLine(IDS_KVEXCEPTION_DETAIL, OwnFileVersion(), m_dwCode, m_strFile,
                                        m_nLine);
    return CopyErrorText(text, buffer, max, helpContext);
}
