#pragma once
// The text the system keeps for an error number, without its trailing line end.
#include <windows.h>

#include "classlib/CString.h"

// From the system's own messages (source 0) or from a module's message table
// (FORMAT_MESSAGE_FROM_HMODULE with the module); empty when the source has no text for it.
CString KvSystemMessageText(DWORD error, DWORD source = FORMAT_MESSAGE_FROM_SYSTEM, HMODULE module = nullptr);
