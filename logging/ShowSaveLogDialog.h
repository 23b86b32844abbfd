#pragma once
// The save-log export: the ring's text written to a file as UTF-16 text with its byte-order mark
// or as the compressed dump (".lgz"). The dialog that asks for the file is not built yet.
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include <windows.h>

// The writer of both exports: the bytes go to the open CFile given as context. A failed write
// raises the class library's file exception.
BOOL LogExportWrite(const void* data, DWORD bytes, void* context);

// Creates the file (deny write to others), writes the export and closes it; then message 92
// (IDS_SAVELOG_SAVED) with an OK button. A class-library exception, or a dump that could not be
// completed, is shown in the file exception's own box instead, and FALSE is returned; a partly
// written file stays.
BOOL SaveLogExport(C_BasicLog_LogOut_RingBuffer& ring, LPCWSTR path, BOOL asText);
