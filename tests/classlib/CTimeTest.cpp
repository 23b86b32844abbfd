#include "classlib/classlib.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

namespace {

TEST(CTime, PartsRoundTripInLocalTime)
{
    const CTime t(2024, 2, 29, 13, 45, 10);
    EXPECT_EQ(2024, t.GetYear());
    EXPECT_EQ(2, t.GetMonth());
    EXPECT_EQ(29, t.GetDay());
    EXPECT_EQ(13, t.GetHour());
    EXPECT_EQ(45, t.GetMinute());
    EXPECT_EQ(10, t.GetSecond());
    EXPECT_EQ(5, t.GetDayOfWeek());   // a Thursday
    EXPECT_STREQ(L"2024-02-29 13:45:10", t.Format(L"%Y-%m-%d %H:%M:%S"));

    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(t, CTime(st));
    EXPECT_EQ(CTime(2024, 3, 1, 0, 0, 0), CTime(2024, 2, 30, 0, 0, 0));   // normalised like mktime
}

TEST(CTime, FileTimesAreUtc)
{
    FILETIME epoch;
    epoch.dwLowDateTime = 0xD53E8000;   // 1970-01-01 00:00:00 UTC
    epoch.dwHighDateTime = 0x019DB1DE;
    EXPECT_EQ(0, CTime(epoch).GetTime());

    const CTime t(static_cast<__time64_t>(1700000000));
    EXPECT_STREQ(L"2023-11-14 22:13:20", t.FormatGmt(L"%Y-%m-%d %H:%M:%S"));
    FILETIME ft;
    ASSERT_TRUE(t.GetAsFileTime(ft));
    EXPECT_EQ(t, CTime(ft));
}

TEST(CTime, OutOfRangeGivesNoCalendar)
{
    const CTime bad(1969, 1, 1, 0, 0, 0);
    EXPECT_EQ(-1, bad.GetTime());
    EXPECT_EQ(0, bad.GetYear());
    EXPECT_TRUE(bad.Format(L"%Y").IsEmpty());
    SYSTEMTIME st;
    EXPECT_FALSE(bad.GetAsSystemTime(st));
}

TEST(CTime, CurrentTimeComesFromTheClockSeam)
{
    CTime now;
    {
        const ScopedSeam clock(KvSeams::SetLocalTimeHook, [](SYSTEMTIME* time) {
            *time = SYSTEMTIME{};
            time->wYear = 2030;
            time->wMonth = 6;
            time->wDay = 15;
            time->wHour = 8;
        });
        now = CTime::GetCurrentTime();
    }
    EXPECT_STREQ(L"2030-06-15 08:00", now.Format(L"%Y-%m-%d %H:%M"));
    EXPECT_GT(CTime::GetCurrentTime().GetYear(), 2000);
}

TEST(CTimeSpan, SplitsIntoParts)
{
    const CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(2, span.GetDays());
    EXPECT_EQ(51, span.GetTotalHours());
    EXPECT_EQ(3, span.GetHours());
    EXPECT_EQ(4, span.GetMinutes());
    EXPECT_EQ(5, span.GetSeconds());
    const CTime t(static_cast<__time64_t>(1000));
    EXPECT_EQ(span.GetTotalSeconds(), ((t + span) - t).GetTotalSeconds());
    EXPECT_TRUE(t < t + span);
}

} // namespace
