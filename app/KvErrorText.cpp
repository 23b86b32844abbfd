#include "app/KvErrorText.h"

#include "logging/C_BasicLog_Secrets.h"
#include "logging/basic_log.h"
#include "zel/KvGlobal.h"

namespace KvErrorText {
namespace {

// Formats through the checked path; fits tells whether the format matched the arguments.
CString FormatCheckedV(const CString& format, KvFormatting::ArgKinds kinds, bool* fits, va_list args)
{
    CString text;
    const int n = KvFormatting::CheckedIntoV(text.GetBuffer(static_cast<int>(MaxTextLength)),
                                             MaxTextLength + 1, format, kinds, args);
    *fits = n >= 0;
    text.ReleaseBuffer(*fits ? n : 0);
    return text;
}

CString FormatChecked(const CString& format, KvFormatting::ArgKinds kinds, bool* fits, ...)
{
    va_list args;
    va_start(args, fits);
    CString text = FormatCheckedV(format, kinds, fits, args);
    va_end(args);
    return text;
}

void LogMismatch(UINT id, const CString& format)
{
    BasicLog_Write(g_pBasicLog, LOG_WARNING, L"String resource %u does not fit its arguments: %s",
                   id, static_cast<LPCTSTR>(format));
}

} // namespace

CString SourceFileName(LPCTSTR path)
{
    if (!path || !*path)
        return CString();
    return GetFileNameOfPath(path, TRUE);
}

CString Message(KvFormatting::ArgKinds kinds, UINT defaultId, UINT messageId, ...)
{
    CString text;
    if (messageId == 0) {
        text.LoadString(defaultId);
        return text.Left(static_cast<int>(MaxTextLength));
    }
    CString format;
    if (!format.LoadString(messageId))
        return text;

    bool fits = false;
    va_list args;
    va_start(args, messageId);
    text = FormatCheckedV(format, kinds, &fits, args);
    va_end(args);
    if (!fits) {
        LogMismatch(messageId, format);
        text = format.Left(static_cast<int>(MaxTextLength));
    }
    // The arguments may be a service's text that echoes a secret: the box shows it masked.
    C_BasicLog_Secrets::Mask(text);
    return text;
}

CString DetailLine(UINT detailId, const CString& version, DWORD code, LPCTSTR file, int line)
{
    const LPCTSTR shownVersion = version.IsEmpty() ? L"n/a" : static_cast<LPCTSTR>(version);
    CString format;
    if (!format.LoadString(detailId))
        return CString();
    bool fits = false;
    CString text = FormatChecked(format, KvFormatting::KindsOf<LPCTSTR, DWORD, LPCTSTR, int>(), &fits,
                                 shownVersion, code, file, line);
    if (!fits)
        LogMismatch(detailId, format);
    return text;
}

CString OwnModulePath()
{
    return GetModuleFilePath(AfxGetInstanceHandle());
}

} // namespace KvErrorText
