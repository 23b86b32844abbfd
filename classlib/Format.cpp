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

namespace {

// One conversion of FastIntoV's subset.
struct Conversion {
    bool left = false;     // '-'
    bool zeros = false;    // '0'
    int width = 0;
    bool wide64 = false;   // "I64"
    wchar_t type = 0;
};

constexpr int kMaxWidth = 9999;

// Reads the conversion after a '%'; false when it is outside the subset.
bool ParseConversion(const wchar_t*& at, Conversion* c)
{
    if (*at == L'%') {
        c->type = *at++;
        return true;
    }
    if (*at == L'-' || *at == L'0') {
        c->left = *at == L'-';
        c->zeros = *at == L'0';
        ++at;
    }
    if (*at == L'0')
        return false;   // a second flag
    while (*at >= L'0' && *at <= L'9') {
        c->width = c->width * 10 + (*at++ - L'0');
        if (c->width > kMaxWidth)
            return false;
    }
    bool isLong = false;
    if (*at == L'l') {
        isLong = true;
        ++at;
    } else if (at[0] == L'I' && at[1] == L'6' && at[2] == L'4') {
        c->wide64 = true;
        at += 3;
    }
    c->type = *at++;
    switch (c->type) {
    case L'd': case L'i': case L'u': case L'x': case L'X':
        return true;
    case L's':
        return !c->wide64;
    case L'c':
        // No width: cut inside a padded character, Wine's msvcrt returns an empty text.
        return !c->wide64 && !isLong && c->width == 0 && !c->left && !c->zeros;
    default:
        return false;
    }
}

// Writes into a buffer, cutting at its end as IntoV does.
class Output
{
public:
    Output(wchar_t* buffer, size_t capacity) : m_start(buffer), m_at(buffer), m_end(buffer + capacity - 1) {}
    // Copies the format's text up to its next '%' or its end; returns where it stopped.
    const wchar_t* PutLiteral(const wchar_t* at)
    {
        wchar_t* to = m_at;
        for (wchar_t ch; (ch = *at) != L'\0' && ch != L'%'; ++at)
            if (to < m_end)
                *to++ = ch;
        m_at = to;
        return at;
    }
    void PutString(const wchar_t* text)
    {
        wchar_t* to = m_at;
        for (; *text && to < m_end; ++text)
            *to++ = *text;
        m_at = to;
    }
    void Put(wchar_t ch)
    {
        if (m_at < m_end)
            *m_at++ = ch;
    }
    void Put(const wchar_t* text, size_t length)
    {
        const size_t room = static_cast<size_t>(m_end - m_at);
        if (length > room)
            length = room;
        wchar_t* to = m_at;   // a loop: the runtime's memcpy costs more than these short copies
        for (const wchar_t* const end = text + length; text < end;)
            *to++ = *text++;
        m_at = to;
    }
    void Fill(wchar_t ch, int count)
    {
        for (; count > 0 && m_at < m_end; --count)
            *m_at++ = ch;
    }
    int Finish()
    {
        *m_at = L'\0';
        return static_cast<int>(m_at - m_start);
    }

private:
    wchar_t* m_start;
    wchar_t* m_at;
    wchar_t* m_end;
};

// `sign` (or 0) and `digits` padded to the conversion's width; msvcrt pads text with zeros too.
void PutField(Output& out, const Conversion& c, wchar_t sign, const wchar_t* digits, size_t length)
{
    const int pad = c.width - static_cast<int>(length) - (sign ? 1 : 0);
    if (!c.left && !c.zeros)
        out.Fill(L' ', pad);
    if (sign)
        out.Put(sign);
    if (c.zeros && !c.left)
        out.Fill(L'0', pad);
    out.Put(digits, length);
    if (c.left)
        out.Fill(L' ', pad);
}

void PutNumber(Output& out, const Conversion& c, va_list& args)
{
    unsigned __int64 value;
    bool negative = false;
    if (c.type == L'd' || c.type == L'i') {
        const __int64 signedValue = c.wide64 ? va_arg(args, __int64) : va_arg(args, int);   // "%ld" is 32 bits too
        negative = signedValue < 0;
        value = negative ? 0 - static_cast<unsigned __int64>(signedValue) : static_cast<unsigned __int64>(signedValue);
    } else {
        value = c.wide64 ? va_arg(args, unsigned __int64) : va_arg(args, unsigned int);
    }
    wchar_t digits[20];
    wchar_t* first = digits + 20;
    if (c.type == L'x' || c.type == L'X') {
        const wchar_t* const hex = c.type == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
        do {
            *--first = hex[value & 0xF];
            value >>= 4;
        } while (value);
    } else {
        do {   // by a constant: a multiplication, not a division
            *--first = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value);
    }
    PutField(out, c, negative ? L'-' : 0, first, static_cast<size_t>(digits + 20 - first));
}

} // namespace

int FastIntoV(wchar_t* buffer, size_t capacity, LPCWSTR format, va_list args)
{
    if (!buffer || capacity == 0)
        return 0;
    buffer[0] = L'\0';
    if (!format)
        return 0;
    Output out(buffer, capacity);
    va_list copy;   // the caller's arguments stay untouched for a fallback
    va_copy(copy, args);
    bool handled = true;
    for (const wchar_t* at = out.PutLiteral(format); *at; at = out.PutLiteral(at)) {
        ++at;
        Conversion c;
        if (!ParseConversion(at, &c)) {
            handled = false;
            break;
        }
        if (c.type == L'%') {
            out.Put(L'%');
        } else if (c.type == L's') {
            const wchar_t* text = va_arg(copy, const wchar_t*);
            if (!text)
                text = L"(null)";
            if (c.width == 0)
                out.PutString(text);
            else
                PutField(out, c, 0, text, wcslen(text));
        } else if (c.type == L'c') {
            const wchar_t ch = static_cast<wchar_t>(va_arg(copy, int));
            PutField(out, c, 0, &ch, 1);
        } else {
            PutNumber(out, c, copy);
        }
    }
    va_end(copy);
    const int length = out.Finish();
    if (handled)
        return length;
    buffer[0] = L'\0';
    return -1;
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
