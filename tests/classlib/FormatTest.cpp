/*
 * Runs the formatting functions end to end: ToString must give a wstring of the full length, while
 * Into cuts to the capacity of a caller's buffer and returns the count it stored.
 */
#include <gtest/gtest.h>

#include "classlib/Format.h"

namespace {

struct FormatCase {
    const wchar_t* expected;
    std::wstring actual;
};

TEST(Format, UsesMicrosoftSemantics)
{
    // In these wide formats %s takes wide text and %S narrow text, which is the Microsoft meaning.
    const FormatCase cases[] = {
        {L"[wide]", KvFormatting::ToString(L"[%s]", L"wide")},
        {L"-2147483648", KvFormatting::ToString(L"%ld", static_cast<long>(-2147483647L - 1))},
        {L"9223372036854775807", KvFormatting::ToString(L"%I64d", static_cast<__int64>(0x7fffffffffffffffLL))},
        {L"00c0ffee", KvFormatting::ToString(L"%08lx", 0xC0FFEEUL)},
        {L"3.14", KvFormatting::ToString(L"%.2f", 3.14159)},
        {L"narrow", KvFormatting::ToString(L"%S", "narrow")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, CountsAndCutsToCapacity)
{
    wchar_t buffer[6];
    EXPECT_EQ(5, KvFormatting::Into(buffer, 6, L"%s", L"abcdefgh"));
    EXPECT_STREQ(L"abcde", buffer);
    EXPECT_EQ(3, KvFormatting::Into(buffer, 6, L"%ld", 123L));
    EXPECT_STREQ(L"123", buffer);
    // A capacity of 1 has room for the terminator alone, so nothing is stored and the count is 0.
    EXPECT_EQ(0, KvFormatting::Into(buffer, 1, L"%s", L"x"));
    EXPECT_STREQ(L"", buffer);
}

TEST(Format, LongTextIsSizedFromItsRealLength)
{
    const std::wstring big(100000, L'x');
    // 100000 characters plus the two brackets make 100002.
    EXPECT_EQ(big.size() + 2, KvFormatting::ToString(L"<%s>", big.c_str()).size());
}

} // namespace
