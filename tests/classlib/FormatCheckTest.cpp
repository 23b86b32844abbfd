/*
 * Checks the guard that compares a printf-style format with the kinds of arguments handed to it
 * before anything is formatted. KindsOf turns a list of types into an ArgKinds value, Fits judges
 * a format against that value, and CheckedIntoV makes the same judgement before it writes to a
 * buffer. The first test is a table of formats with the expected verdict, the second looks at how
 * types become kinds, and the last runs real variadic calls through the guard.
 */
#include <gtest/gtest.h>

#include "classlib/FormatCheck.h"

#include <string>

namespace {

using KvFormatting::ArgKinds;
using KvFormatting::Fits;
using KvFormatting::KindsOf;

struct FitCase {
    const wchar_t* format;
    ArgKinds kinds;
    bool fits;
};

TEST(FormatCheck, MatchesConversionsAgainstArgumentKinds)
{
    const ArgKinds none = KindsOf<>();
    const ArgKinds text = KindsOf<const wchar_t*>();
    const ArgKinds number = KindsOf<int>();
    const ArgKinds narrow = KindsOf<const char*>();
    const ArgKinds detail = KindsOf<const wchar_t*, DWORD, const wchar_t*, int>();
    const FitCase cases[] = {
        {L"plain text", none, true},
        {L"100%% sure", none, true},
        {L"trailing %", none, true},
        {L"%s", text, true},
        {L"%ls and %ws", KindsOf<const wchar_t*, wchar_t*>(), true},
        {L"%-20.5s|", text, true},
        {L"%S", narrow, true},
        {L"%hs", narrow, true},
        {L"%lS", text, true},
        {L"%s", narrow, false},            // width of the text differs
        {L"%S", text, false},
        {L"%s", number, false},            // a number read as a pointer
        {L"%d %s", text, false},
        {L"%d", text, true},               // a pointer printed as a number does no harm
        {L"%08lx %I64d %I32u %Iu %.2f %c %p", KindsOf<DWORD, __int64, UINT, size_t, double, wchar_t, void*>(), true},
        {L"%*d", KindsOf<int, int>(), true},
        {L"%.*s", KindsOf<int, const wchar_t*>(), true},
        {L"%*s", text, false},             // the width takes the text's place
        {L"%s %s", text, false},           // more conversions than arguments
        {L"%d", none, false},
        {L"only %s", detail, true},        // fewer conversions than arguments
        {L"\r\n(%s, 0x%08lx, %s, %ld)", detail, true},
        {L"%s %s %s %s", detail, false},
        {L"%n", number, false},
        {L"%hn", number, false},
        {L"%Z", text, false},
        {L"%lld", KindsOf<__int64>(), false},
        {L"%q", number, false},
        // Widths and precisions are bounded: a translation must not make the text gigabytes long.
        {L"%1024d", number, true},
        {L"%.1024f", number, true},
        {L"%-1024.1024s", text, true},
        {L"%1025d", number, false},
        {L"%.1025f", number, false},
        {L"%2147483647d", number, false},
        {L"%4294967306s", text, false},         // wraps to 10 in 32 bits
        {L"%.99999999999999999999d", number, false},
        {L"%0000000000000000001024d", number, true},
    };
    // The format is printed with a failure because all rows share this one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(c.fits, Fits(c.format, c.kinds)) << c.format;
    // A null format is refused even when there are no arguments it could clash with.
    EXPECT_FALSE(Fits(nullptr, none));
}

// Stands for a string class that converts itself to const wchar_t*; it must count as wide text,
// and Arg must pass on the converted pointer, since an object cannot be read by %s.
struct StringLike {
    operator const wchar_t*() const { return L"held"; }
};

TEST(FormatCheck, KindsFollowTheArgumentTypes)
{
    const ArgKinds kinds = KindsOf<wchar_t[4], char[3], StringLike, long, unsigned char, float, void*, std::nullptr_t>();
    using K = KvFormatting::ArgKind;
    // Arrays count like the pointers they decay to, so wchar_t[4] is wide and char[3] narrow.
    // void* and nullptr_t count as Number, not as text.
    const K expected[] = {K::WideText, K::NarrowText, K::WideText, K::Number, K::Number, K::Number, K::Number, K::Number};
    ASSERT_EQ(std::size(expected), kinds.count);
    for (size_t i = 0; i < kinds.count; ++i)
        EXPECT_EQ(expected[i], kinds.kinds[i]) << i;
    EXPECT_STREQ(L"held", KvFormatting::Arg(StringLike()));
}

// A va_list carries no types, so the caller states them in kinds; they must describe the variadic
// arguments in the same order.
int Checked(ArgKinds kinds, wchar_t* buffer, size_t capacity, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = KvFormatting::CheckedIntoV(buffer, capacity, format, kinds, args);
    va_end(args);
    return n;
}

TEST(FormatCheck, FormatsOnlyWhatFits)
{
    wchar_t buffer[16];
    EXPECT_EQ(9, Checked(KindsOf<const wchar_t*, long>(), buffer, 16, L"%s=%ld", L"key", 12345L));
    EXPECT_STREQ(L"key=12345", buffer);
    // The 18 characters do not fit: 15 are kept, the sixteenth element takes the terminator, and
    // the result is the number stored, not the number wanted.
    EXPECT_EQ(15, Checked(KindsOf<const wchar_t*>(), buffer, 16, L"%s", L"0123456789abcdefgh"));
    EXPECT_STREQ(L"0123456789abcde", buffer);
    // A mismatch gives -1 and empties the buffer, so the text of the call before does not remain;
    // 42 is never read as a pointer.
    EXPECT_EQ(-1, Checked(KindsOf<int>(), buffer, 16, L"%s", 42));
    EXPECT_STREQ(L"", buffer);
}

} // namespace
