#include "classlib/FormatCheck.h"

#include "classlib/Format.h"

#include <cwchar>

namespace KvFormatting {
namespace {

enum class Size { None, Short, Long, Wide, Int32, Int64, PtrSize, LongDouble };

class Reader
{
public:
    explicit Reader(ArgKinds kinds) : m_kinds(kinds) {}

    bool Take(ArgKind wanted)
    {
        if (m_next >= m_kinds.count)
            return false;
        const ArgKind have = m_kinds.kinds[m_next++];
        // A number can be read from any slot without harm; a string must be a string of its width.
        return wanted == ArgKind::Number || have == wanted;
    }

private:
    ArgKinds m_kinds;
    size_t m_next = 0;
};

Size ReadSize(const wchar_t*& p)
{
    switch (*p) {
    case L'h': ++p; return Size::Short;
    case L'l': ++p; return Size::Long;
    case L'w': ++p; return Size::Wide;
    case L'L': ++p; return Size::LongDouble;
    case L'I':
        if (p[1] == L'6' && p[2] == L'4') { p += 3; return Size::Int64; }
        if (p[1] == L'3' && p[2] == L'2') { p += 3; return Size::Int32; }
        ++p;
        return Size::PtrSize;
    default:
        return Size::None;
    }
}

// Widest field and longest precision a format may write out: a translated "%999999999d" would
// otherwise make the formatter allocate gigabytes.
constexpr int kMaxCount = 1024;

// A width or precision: digits up to kMaxCount, or '*' taking a number from the arguments.
bool SkipCount(const wchar_t*& p, Reader& args)
{
    if (*p == L'*') {
        ++p;
        return args.Take(ArgKind::Number);
    }
    int count = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        count = count * 10 + (*p - L'0');
        if (count > kMaxCount)
            return false;
    }
    return true;
}

// One conversion after its '%'; false when it must not be run.
bool CheckConversion(const wchar_t*& p, Reader& args)
{
    while (*p && std::wcschr(L"-+ #0", *p))
        ++p;
    if (!SkipCount(p, args))
        return false;
    if (*p == L'.') {
        ++p;
        if (!SkipCount(p, args))
            return false;
    }
    const Size size = ReadSize(p);
    if (*p == L'h' || *p == L'l')   // "hh" and "ll": not every runtime reads them alike
        return false;

    const wchar_t type = *p;
    if (type == L'\0')
        return true;                // a lone '%' at the end prints nothing
    ++p;
    switch (type) {
    case L'd': case L'i': case L'o': case L'u': case L'x': case L'X':
    case L'c': case L'C': case L'e': case L'E': case L'f': case L'g': case L'G': case L'p':
        return args.Take(ArgKind::Number);
    case L's':
        if (size == Size::None || size == Size::Long || size == Size::Wide)
            return args.Take(ArgKind::WideText);
        return size == Size::Short && args.Take(ArgKind::NarrowText);
    case L'S':
        if (size == Size::None || size == Size::Short)
            return args.Take(ArgKind::NarrowText);
        return (size == Size::Long || size == Size::Wide) && args.Take(ArgKind::WideText);
    default:
        return false;               // "%n", "%Z" and anything unknown
    }
}

} // namespace

bool Fits(LPCWSTR format, ArgKinds kinds)
{
    if (!format)
        return false;
    Reader args(kinds);
    for (const wchar_t* p = format; *p;) {
        if (*p++ != L'%')
            continue;
        if (*p == L'%') {
            ++p;
            continue;
        }
        if (!CheckConversion(p, args))
            return false;
    }
    return true;
}

int CheckedIntoV(wchar_t* buffer, size_t capacity, LPCWSTR format, ArgKinds kinds, va_list args)
{
    if (buffer && capacity > 0)
        buffer[0] = L'\0';
    if (!Fits(format, kinds))
        return -1;
    return IntoV(buffer, capacity, format, args);
}

} // namespace KvFormatting
