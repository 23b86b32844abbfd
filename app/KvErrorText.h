#pragma once
// Texts shared by the module's exception classes: the file-name part of a source path, the
// message formatted from a string resource and the detail line.
#include "classlib/classlib.h"
#include "classlib/FormatCheck.h"

namespace KvErrorText {

// Longest message or detail line, terminator excluded; longer texts are cut here.
constexpr size_t MaxTextLength = 4095;

// Title and extension of a source path; empty when none is given.
CString SourceFileName(LPCTSTR path);

// String resource messageId formatted with the arguments; messageId 0 gives string defaultId as
// it stands. A string the resource library lacks gives an empty text; one whose placeholders do
// not fit the arguments is logged and kept unformatted. Held secrets are masked in it.
CString Message(KvFormatting::ArgKinds kinds, UINT defaultId, UINT messageId, ...);

// The detail line from string detailId with (version, code, file, line); an empty version shows
// as "n/a". Empty when the resource library lacks the string or its placeholders do not fit
// these four arguments, so that the error report still shows the message.
CString DetailLine(UINT detailId, const CString& version, DWORD code, LPCTSTR file, int line);

// Full path of the module's own file.
CString OwnModulePath();

} // namespace KvErrorText
