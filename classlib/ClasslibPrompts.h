#pragma once
// The class library's own prompts, looked up in the resource library like every other text; a
// library that does not carry one leaves the built-in English text. The ids are plain defines,
// since the resource scripts include this header too.
#define AFX_IDP_PARSE_UNSIGNED     0xF110   // data exchange: the field holds no whole number of 0 or more
#define AFX_IDP_NO_ERROR_MESSAGE   0xF111   // an exception without a message of its own
#define AFX_IDP_FILE_UNNAMED       0xF112   // a file exception's file when it has no name
#define AFX_IDP_FILE_CAUSE_FIRST   0xF120   // file exceptions: this plus the cause (0 to 14), %s the file

#ifndef RC_INVOKED
#include "classlib/CString.h"

// The text of the resource library's string, or the fallback when it has none.
CString AfxLoadPrompt(UINT id, LPCWSTR fallback);
#endif
