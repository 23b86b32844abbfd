#include "classlib/Format.h"

#include <cstdio>
#include <cwchar>

namespace KvFormatting {

int CountV(LPCWSTR format, va_list args)
{
    if (!format)
        return -1;
    va_list copy;
    va_copy(copy, args);
    const int n = _vscwprintf(format, copy);
    va_end(copy);
    return n;
}

int IntoV(wchar_t* buffer, size_t capacity, LPCWSTR format, va_list args)
{
    if (!buffer || capacity == 0)
        return 0;
    buffer[0] = L'\0';
    if (!format)
        return 0;
    va_list copy;
    va_copy(copy, args);
    int n = _vsnwprintf(buffer, capacity - 1, format, copy);
    va_end(copy);
    if (n < 0 || static_cast<size_t>(n) >= capacity - 1)
        n = static_cast<int>(capacity - 1);   // cut to fit
    buffer[n] = L'\0';
    return n;
}

int Into(wchar_t* buffer, size_t capacity, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = IntoV(buffer, capacity, format, args);
    va_end(args);
    return n;
}

std::wstring ToStringV(LPCWSTR format, va_list args)
{
    const int n = CountV(format, args);
    if (n <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    va_list copy;
    va_copy(copy, args);
    const int written = _vsnwprintf(&text[0], text.size(), format, copy);
    va_end(copy);
    text.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return text;
}

std::wstring ToString(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = ToStringV(format, args);
    va_end(args);
    return text;
}

} // namespace KvFormatting
