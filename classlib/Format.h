#pragma once
// The module's one formatting path. Format strings are Microsoft's: in wide formats "%s" is a
// wide string, "%ld" is 32 bits and "%I64d" 64 bits. The project builds with
// __USE_MINGW_ANSI_STDIO=0, so these calls reach msvcrt's own implementation.
#include <windows.h>
#include <cstdarg>
#include <string>

namespace KvFormatting {

// Number of characters the formatted text needs (terminator excluded), or -1 on a bad format.
int CountV(LPCWSTR format, va_list args);

// Formats into a caller buffer of `capacity` characters; the text is cut to fit and always
// terminated (when capacity > 0). Returns the characters written, terminator excluded.
int IntoV(wchar_t* buffer, size_t capacity, LPCWSTR format, va_list args);
int Into(wchar_t* buffer, size_t capacity, LPCWSTR format, ...);

// IntoV for the plain conversions a log line uses, without the runtime: under Wine, msvcrt's
// printf is most of a log line's cost. Handles %d %i %u %x %X (plain, with "l" or "I64") and
// %s %ls (wide), each with an optional '-' or '0' flag and a decimal width, and a bare %c (a
// wide character) and %%. Any other conversion gives -1 and leaves `args` as they were (only a
// copy is read): the caller then formats with IntoV.
int FastIntoV(wchar_t* buffer, size_t capacity, LPCWSTR format, va_list args);

// Formats into a string sized from the real formatted length.
std::wstring ToStringV(LPCWSTR format, va_list args);
std::wstring ToString(LPCWSTR format, ...);

} // namespace KvFormatting
