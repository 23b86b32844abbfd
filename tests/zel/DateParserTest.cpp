// Date texts into file times: the layouts with the platform parser switched off, then the
// platform parser's own path under a pinned locale.
#include "zel/CKvDateParser.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

BOOL RefusePlatform(LPCWSTR, SYSTEMTIME*)
{
    return FALSE;
}

struct CExpected
{
    int year, month, day, hour, minute, second;
};

struct CDateCase
{
    LPCWSTR text;
    bool parsed;
    CExpected utc;   // the instant as UTC fields when parsed
};

void PrintTo(const CDateCase& c, std::ostream* os)
{
    *os << testing::PrintToString(std::wstring(c.text));
}

ULONGLONG Ticks(const CExpected& e)
{
    SYSTEMTIME s = {};
    s.wYear = static_cast<WORD>(e.year);
    s.wMonth = static_cast<WORD>(e.month);
    s.wDay = static_cast<WORD>(e.day);
    s.wHour = static_cast<WORD>(e.hour);
    s.wMinute = static_cast<WORD>(e.minute);
    s.wSecond = static_cast<WORD>(e.second);
    FILETIME f = {};
    EXPECT_TRUE(::SystemTimeToFileTime(&s, &f));
    return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

ULONGLONG Ticks(const FILETIME& f)
{
    return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

constexpr FILETIME kUntouched = {0x12345678, 0x01ABCDEF};

class DateLayoutTest : public ::testing::TestWithParam<CDateCase>
{
protected:
    const ScopedSeam m_noPlatform{CKvDateParser::SetPlatformParser, RefusePlatform};
};

const CDateCase kLayoutCases[] = {
    // RFC 1123 with zone names and numeric offsets: the UTC instant of the written time.
    {L"Sun, 06 Nov 1994 08:49:37 GMT", true, {1994, 11, 6, 8, 49, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 +0100", true, {1994, 11, 6, 7, 49, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 -0230", true, {1994, 11, 6, 11, 19, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 EST", true, {1994, 11, 6, 13, 49, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 NZST", true, {1994, 11, 5, 19, 49, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 YST", true, {1994, 11, 6, 17, 49, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 NZT", true, {1994, 11, 5, 20, 49, 37}},
    {L"Sun, 06 Nov 1994 08:49:37 UT", false, {}},   // 28 characters
    // Zone names are whole tokens: "CEST" is not "EST" (30 characters need no zone), and the
    // "O" of "Oct" is no zone, so 29 characters without one do not fit.
    {L"Sun, 06 Nov 1994 08:49:37 CEST", true, {1994, 11, 6, 8, 49, 37}},
    {L"Sun, 06 Oct 1994 08:49:37 XYZ", false, {}},
    {L"Sun, 06 Oct 1994 08:49:37 MEZ", true, {1994, 10, 6, 7, 49, 37}},
    {L"Sunday, 06-Nov-94 08:49:37 GMT", false, {}},
    {L"Sat, 31 Apr 2010 10:00:00 GMT", true, {2010, 5, 1, 10, 0, 0}},
    {L"Sun, 06 Nov 2039 08:49:37 GMT", false, {}},
    {L"Wed, 31 Dec 1969 08:49:37 GMT", false, {}},
    {L"Sun, 06 Xyz 1994 08:49:37 GMT", false, {}},
    {L"Sun, 06 Nov 1994 24:49:37 GMT", false, {}},
    // German RFC 1123.
    {L"So, 06 M\u00e4r 1994 08:49:37 MEZ", true, {1994, 3, 6, 7, 49, 37}},
    {L"So, 06 Okt 1994 08:49:37 +0100", true, {1994, 10, 6, 7, 49, 37}},
    {L"So, 06 Dez 1994 08:49:37 GMT", true, {1994, 12, 6, 8, 49, 37}},
    {L"So, 06 Nov 1994 08:49:37 AB", false, {}},
    // Long form.
    {L"Sunday, 06 November 1994 08:49:37 GMT", true, {1994, 11, 6, 8, 49, 37}},
    {L"Sunday, 06 November 1994 08:49:37 +0200", true, {1994, 11, 6, 6, 49, 37}},
    {L"Sunday, 06 November 1994 08:49:37 -0500", true, {1994, 11, 6, 13, 49, 37}},
    {L"Sunday, 06 Nov 1994 08:49:37 GMT", true, {1994, 11, 6, 8, 49, 37}},
    {L"Sunday, 06 November 1994 08:49:37 ABC", false, {}},
    {L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx, GMT", false, {}},
    // Date only.
    {L"Sun, 06 Nov 1994", true, {1994, 11, 6, 0, 0, 0}},
    {L"Sun, 06 Nox 1994", false, {}},
    // Free form: only with a zone.
    {L"06 Nov 1994 08:49:37 GMT", true, {1994, 11, 6, 8, 49, 37}},
    {L"06 November 1994 08:49:37 PST", true, {1994, 11, 6, 16, 49, 37}},
    {L"06 11 1994 08:49:37 -0100", true, {1994, 11, 6, 9, 49, 37}},
    {L"06 Nov 1994 08:49:37", false, {}},
    {L"06 Nov 1994 08:49:37 ZZZ", false, {}},
    // Numeric layouts.
    {L"01/15/2008", true, {2008, 1, 15, 0, 0, 0}},
    {L"1/15/2008", false, {}},
    {L"12/31/2038", true, {2038, 12, 31, 0, 0, 0}},
    {L"01/01/2039", false, {}},
    {L"13/45/2008", false, {}},
    {L"02/30/2008", true, {2008, 3, 1, 0, 0, 0}},
    {L"00/15/2008", false, {}},
    {L"15-01-2008", true, {2008, 1, 15, 0, 0, 0}},
    {L"15-01-1969", false, {}},
    {L"2008-1-5", true, {2008, 1, 5, 0, 0, 0}},
    {L"2008-01-15T10:00:00Z", true, {2008, 1, 15, 0, 0, 0}},
    {L"2008-01", false, {}},
    // Short and odd texts: no layout reads outside them.
    {L"", false, {}},
    {L",", false, {}},
    {L"Sun,", false, {}},
    {L"So,", false, {}},
    {L"-", false, {}},
    {L"/", false, {}},
    {L"x-", false, {}},
    {L"2008-", false, {}},
    {L"Sun, 06 Nov 1994 08:49", false, {}},
    {L"not a date at all", false, {}},
};

} // namespace

TEST_P(DateLayoutTest, ReadsTheTextAsTheTableSays)
{
    const CDateCase& c = GetParam();
    FILETIME result = kUntouched;
    const BOOL parsed = ParseDateString(c.text, &result);
    ASSERT_EQ(c.parsed, parsed != FALSE);
    if (c.parsed)
        EXPECT_EQ(Ticks(c.utc), Ticks(result));
    else
        EXPECT_EQ(Ticks(kUntouched), Ticks(result));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DateLayoutTest, ::testing::ValuesIn(kLayoutCases));

TEST(DateParserTest, NullArgumentsGiveFalse)
{
    FILETIME result = kUntouched;
    EXPECT_FALSE(ParseDateString(nullptr, &result));
    EXPECT_EQ(Ticks(kUntouched), Ticks(result));
    EXPECT_FALSE(ParseDateString(L"Sun, 06 Nov 1994 08:49:37 GMT", nullptr));
}

TEST(DateParserTest, GetFileTimeRefusesWhileNothingWasParsed)
{
    CKvDateParser parser;
    FILETIME result = kUntouched;
    EXPECT_FALSE(parser.GetFileTime(&result));
    EXPECT_EQ(Ticks(kUntouched), Ticks(result));
}

// The platform's parser reads what the locale reads; its fields are taken as written.
class DatePlatformTest : public ::testing::Test
{
protected:
    // The locale the platform's parser reads with, until the test's end.
    static ScopedSeam Locale(LCID locale)
    {
        return ScopedSeam(CKvDateParser::SetPlatformLocale, locale, LOCALE_USER_DEFAULT);
    }

    static ULONGLONG Parse(LPCWSTR text)
    {
        FILETIME result = kUntouched;
        return ParseDateString(text, &result) ? Ticks(result) : 0;
    }
};

TEST_F(DatePlatformTest, UnitedStatesLocaleReadsMonthFirst)
{
    const ScopedSeam locale = Locale(MAKELCID(0x0409, SORT_DEFAULT));
    // Nine characters: no layout would take it, the platform does.
    EXPECT_EQ(Ticks(CExpected{2008, 1, 15, 0, 0, 0}), Parse(L"1/15/2008"));
    // No zone: the layouts would refuse it; the platform keeps the written time.
    EXPECT_EQ(Ticks(CExpected{1994, 11, 6, 8, 49, 37}), Parse(L"06 Nov 1994 08:49:37"));
}

TEST_F(DatePlatformTest, GermanLocaleTakesDatesBefore1900Unchecked)
{
    const ScopedSeam locale = Locale(MAKELCID(0x0407, SORT_DEFAULT));
    EXPECT_EQ(Ticks(CExpected{1850, 5, 1, 0, 0, 0}), Parse(L"1.5.1850"));
}

TEST_F(DatePlatformTest, ADateBeyondTheCalendarFallsToTheLayouts)
{
    const ScopedSeam locale = Locale(MAKELCID(0x0409, SORT_DEFAULT));
    // The platform reads it, the machine's calendar time cannot hold it, layout 1 finds it
    // implausible.
    EXPECT_EQ(0u, Parse(L"12/31/3001"));
}
