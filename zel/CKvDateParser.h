#pragma once
// Reads a date text, above all an HTTP "Last-Modified" value, into a FILETIME. The platform's
// locale-aware parser tries first; otherwise the layout is recognised by the position of the
// first comma, slash or hyphen and the fields are read at fixed places or as tokens.
//
// A date that names a zone (a zone name or "+hhmm") gives the UTC instant it stands for; a date
// without one gives its written fields unchanged, the way a "GMT" date does.
#include "classlib/classlib.h"

class CKvDateParser
{
public:
    CKvDateParser() = default;

    // TRUE when the text was recognised as a date.
    BOOL Parse(LPCWSTR text);
    // Writes the result; FALSE (nothing written) while it is zero.
    BOOL GetFileTime(FILETIME* fileTime) const;

    // The platform parser step, replaceable by tests: TRUE with the calendar fields of the text.
    // NULL restores the default (VarDateFromStr under the locale below). Returns the previous one.
    using PlatformParser = BOOL (*)(LPCWSTR text, SYSTEMTIME* fields);
    static PlatformParser SetPlatformParser(PlatformParser parser);
    // The locale of the default platform parser (LOCALE_USER_DEFAULT unless a test pins one).
    static void SetPlatformLocale(LCID locale);

private:
    BOOL ParseByLayout(const CString& text);

    ULONGLONG m_nFileTime = 0;
};

// TRUE and *fileTime written when the text is a date with a result other than zero; otherwise
// FALSE and *fileTime untouched.
BOOL ParseDateString(LPCWSTR text, FILETIME* fileTime);
