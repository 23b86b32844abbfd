/*
 * Runs the save dialog and writes the chosen log export. ShowSaveLogDialog turns the dialog's path
 * and filter into a call of SaveLogExport, which opens the file and lets WriteExport drive the
 * ring. Text and dump alike reach the file through LogExportWrite. Failures travel as exception
 * pointers to the nearest catch, which reports and deletes them.
 */
#include "logging/ShowSaveLogDialog.h"

#include "classlib/AfxMessageBox.h"
#include "classlib/CException.h"
#include "classlib/CFile.h"
#include "classlib/CFileException.h"
#include "logging/CKvLogger.h"
#include "logging/CMyFileDialog.h"
#include "osal/CStringPath.h"
#include "res/resource.h"

BOOL LogExportWrite(const void* data, DWORD bytes, void* context)
{
    static_cast<CFile*>(context)->Write(data, bytes);
    // A failed write leaves by exception, so a FALSE seen by WriteExport comes from the ring's own
    // work.
    return TRUE;
}

namespace {

BOOL CopyText(const wchar_t* part, DWORD bytes, void* file)
{
    return LogExportWrite(part, bytes, file);
}

void WriteExport(C_BasicLog_LogOut_RingBuffer& ring, CFile& file, BOOL asText, LPCWSTR path)
{
    BOOL written;
    if (asText) {
        static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
        written = LogExportWrite(kByteOrderMark, sizeof(kByteOrderMark), &file) &&
                  ring.EnumerateCopy(&CopyText, &file);
    } else {
        written = ring.SaveCompressed(&LogExportWrite, &file);
    }
    // A part that could not be compressed (or copied) leaves the export incomplete.
    if (!written)
        AfxThrowFileException(CFileException::genericException, -1, path);
}

} // namespace

namespace {

// The host program's folder joined with "korvazel".
CString InitialFileName()
{
    wchar_t program[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, _countof(program));
    // A path that does not fit returns the buffer size, 1,040 characters here, and is cut, so
    // equality is rejected too.
    if (length == 0 || length >= _countof(program))
        return CString(L"korvazel");
    CStringPath path{CString(program, static_cast<int>(length))};
    path.SetFileName(KvOSAL::KvString(L"korvazel"));
    return CString(path.c_str());
}

} // namespace

void ShowSaveLogDialog()
{
    CKvLogger* const logger = CKvLogger::GetModuleLogger();
    if (!logger)
        return;
    try {
        CString filter;
        filter.LoadString(IDS_SAVELOG_FILTER);
        CMyFileDialog dialog(FALSE, L"lgz", InitialFileName(), kSaveLogDialogFlags, filter, nullptr, 0, TRUE);
        if (dialog.DoModal() != IDOK)
            return;
        // The filter index counts from 1: 1 gives the dump, 2 or more gives text.
        SaveLogExport(logger->GetRingBuffer(), dialog.GetPathName(), dialog.m_ofn.nFilterIndex >= 2);
    } catch (CException* e) {
        e->ReportError(MB_OK);
        e->Delete();
    }
}

BOOL SaveLogExport(C_BasicLog_LogOut_RingBuffer& ring, LPCWSTR path, BOOL asText)
{
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
        WriteExport(ring, file, asText, path);
        // Closed inside the try, so an exception raised here also prevents the saved message.
        file.Close();
    } catch (CException* e) {
        e->ReportError(MB_OK);
        e->Delete();
        return FALSE;
    }
    AfxMessageBox(IDS_SAVELOG_SAVED, MB_OK);
    return TRUE;
}
