#pragma once
// The save-log dialog and its export: the module logger's ring written to the file the user
// chooses, as UTF-16 text with its byte-order mark or as the compressed dump (".lgz").
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include <windows.h>
#include <commdlg.h>

// The writer of both exports: the bytes go to the open CFile given as context. A failed write
// raises the class library's file exception.
BOOL LogExportWrite(const void* data, DWORD bytes, void* context);

// Creates the file (deny write to others), writes the export and closes it; then message 92
// (IDS_SAVELOG_SAVED) with an OK button. A class-library exception, or a dump that could not be
// completed, is shown in the file exception's own box instead, and FALSE is returned; a partly
// written file stays.
BOOL SaveLogExport(C_BasicLog_LogOut_RingBuffer& ring, LPCWSTR path, BOOL asText);

// The logging magic word's callback: the save dialog (filters of string 91, first the dump),
// then the export of the module logger's ring. Nothing without a module logger or on cancel.
void ShowSaveLogDialog();

// The save dialog's settings.
constexpr DWORD kSaveLogDialogFlags = OFN_EXPLORER | OFN_NOREADONLYRETURN | OFN_OVERWRITEPROMPT;
