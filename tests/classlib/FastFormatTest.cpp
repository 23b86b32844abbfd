// FastIntoV against msvcrt's own formatting (IntoV): every handled format must come out the same,
// cut to the same capacity; every other format must be refused with the caller's arguments intact.
#include <gtest/gtest.h>

#include "classlib/Format.h"

#include <climits>
#include <cstdint>
#include <string>

namespace {

struct Result {
    int length;
    std::wstring text;
    bool operator==(const Result& other) const { return length == other.length && text == other.text; }
};

const size_t kCapacities[] = {1, 2, 4, 7, 64};

using IntoFunction = int (*)(wchar_t*, size_t, LPCWSTR, va_list);

Result FormatWith(IntoFunction into, size_t capacity, const wchar_t* format, ...)
{
    wchar_t buffer[64];
    va_list args;
    va_start(args, format);
    const int n = into(buffer, capacity, format, args);
    va_end(args);
    return {n, n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n))};
}

template <typename... Args>
void ExpectSameAsRuntime(const wchar_t* format, Args... args)
{
    for (size_t capacity : kCapacities) {
        const Result fast = FormatWith(KvFormatting::FastIntoV, capacity, format, args...);
        const Result runtime = FormatWith(KvFormatting::IntoV, capacity, format, args...);
        ASSERT_GE(fast.length, 0) << testing::PrintToString(std::wstring(format));
        ASSERT_EQ(fast.length, runtime.length) << testing::PrintToString(std::wstring(format)) << " cap " << capacity;
        ASSERT_EQ(fast.text, runtime.text) << testing::PrintToString(std::wstring(format)) << " cap " << capacity;
    }
}

TEST(FastFormat, ThirtyTwoBitNumbersMatchTheRuntime)
{
    const wchar_t* const formats[] = {
        L"%d", L"%i", L"%u", L"%x", L"%X", L"%ld", L"%li", L"%lu", L"%lx", L"%lX",
        L"%1d", L"%5d", L"%-5d", L"%05d", L"%12d", L"%-12i", L"%012d", L"%08lx", L"%-10X", L"%012lu",
        L"[%3u]", L"n=%d;",
    };
    const int values[] = {0, 1, -1, 7, -42, 12345, INT_MIN, INT_MAX, static_cast<int>(0xDEADBEEFu)};
    for (const wchar_t* format : formats)
        for (int value : values)
            ExpectSameAsRuntime(format, value);
    ExpectSameAsRuntime(L"%ld %lu %lx", LONG_MIN, ULONG_MAX, 0xC0FFEEUL);
}

TEST(FastFormat, SixtyFourBitNumbersMatchTheRuntime)
{
    const wchar_t* const formats[] = {
        L"%I64d", L"%I64u", L"%I64x", L"%I64X", L"%25I64d", L"%-21I64d", L"%021I64d", L"%016I64x",
    };
    const __int64 values[] = {0, -1, 1LL << 40, INT64_MIN, INT64_MAX, -1234567890123LL};
    for (const wchar_t* format : formats)
        for (__int64 value : values)
            ExpectSameAsRuntime(format, value);
}

TEST(FastFormat, TextAndCharactersMatchTheRuntime)
{
    const wchar_t* const formats[] = {L"%s", L"%ls", L"%8s", L"%-8s", L"%08s", L"%2s", L"<%s>", L"%-1s|"};
    const wchar_t* const texts[] = {L"", L"abc", L"a longer text than the smaller capacities", nullptr,
                                    L"\x00e9\x263a"};
    for (const wchar_t* format : formats)
        for (const wchar_t* text : texts)
            ExpectSameAsRuntime(format, text);

    const wchar_t* const charFormats[] = {L"%c", L"[%c]", L"%c%c"};
    const wchar_t chars[] = {L'a', L'%', L'\x263a', L'\0'};
    for (const wchar_t* format : charFormats)
        for (wchar_t ch : chars)
            ExpectSameAsRuntime(format, ch, ch);
}

TEST(FastFormat, MixedLinesMatchTheRuntime)
{
    ExpectSameAsRuntime(L"");
    ExpectSameAsRuntime(L"no conversions at all");
    ExpectSameAsRuntime(L"100%% sure, %%d stays");
    ExpectSameAsRuntime(L"request %ld of %s on thread %d took %ld ms", 123456L, L"upload", 7, 17L);
    ExpectSameAsRuntime(L"%s=%d (%c) [0x%08lx] %I64u%%", L"key", -3, L'z', 0xBEEFUL, 1ULL << 63);
    ExpectSameAsRuntime(L"%-6s|%6s|%06d|%-6d|", L"ab", static_cast<const wchar_t*>(nullptr), -12, -12);
}

// The same va_list must still work for the runtime after a refusal.
int RefuseThenFormat(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = KvFormatting::FastIntoV(buffer, capacity, format, args);
    if (n < 0)
        n = KvFormatting::IntoV(buffer, capacity, format, args);
    va_end(args);
    return n;
}

TEST(FastFormat, RefusesEveryOtherConversionAndLeavesTheArguments)
{
    const wchar_t* const refused[] = {
        L"%.2f", L"%+d", L"% d", L"%#x", L"%*d", L"%5.2s", L"%-05d", L"%0-5d", L"%00d", L"%hd",
        L"%lld", L"%I32d", L"%I64s", L"%I64c", L"%lc", L"%3c", L"%-3c", L"%03c", L"%S", L"%hs", L"%p", L"%n", L"%o", L"%5%",
        L"%e", L"%g", L"%Z", L"trailing %", L"%l", L"%I6d", L"%d then %.1f",
    };
    for (const wchar_t* format : refused)
        EXPECT_EQ(-1, FormatWith(KvFormatting::FastIntoV, 32, format, 0, 0, 0).length) << testing::PrintToString(std::wstring(format));
    wchar_t buffer[32];
    EXPECT_EQ(9, RefuseThenFormat(buffer, 32, L"%s %.1f %d", L"pi", 3.14159, 42));
    EXPECT_STREQ(L"pi 3.1 42", buffer);
    wchar_t tooWide[40];
    EXPECT_EQ(14, RefuseThenFormat(tooWide, 40, L"%s %+d %ld", L"x", 5, 123456789L));
    EXPECT_STREQ(L"x +5 123456789", tooWide);
}

TEST(FastFormat, EmptyBufferOrFormat)
{
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    va_list none{};
    EXPECT_EQ(0, KvFormatting::FastIntoV(buffer, 0, L"abc", none));
    EXPECT_EQ(L'x', buffer[0]);
    EXPECT_EQ(0, KvFormatting::FastIntoV(nullptr, 4, L"abc", none));
    EXPECT_EQ(0, KvFormatting::FastIntoV(buffer, 4, nullptr, none));
    EXPECT_EQ(L'\0', buffer[0]);
}

} // namespace
