// Rate and time left of a transfer on an injected calendar clock, and the callback timer.
#include "zel/CKvNetworkStatistics.h"

#include "app/CKorvaZELApp.h"
#include "classlib/Seams.h"
#include "support/PrivateCurrentUser.h"
#include "zel/KvSettings.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

namespace {

class CKvNetworkStatisticsTest : public ::testing::Test
{
protected:
    // A transfer of total bytes with done of them after the seconds.
    void Estimate(CKvNetworkStatistics& statistics, ULONGLONG total, int after, ULONGLONG done)
    {
        statistics.Start(total);
        seconds += after;
        statistics.Update(done);
    }

    __int64 seconds = 1700000000;
    DWORD ticks = 5000;
    const ScopedSeam calendar{KvSeams::SetCalendarTimeHook, [this] { return seconds; }};
    const ScopedSeam clock{KvSeams::SetTickCountHook, [this] { return ticks; }};
};

} // namespace

TEST_F(CKvNetworkStatisticsTest, RateAndTimeLeftAfterFourSeconds)
{
    CKvNetworkStatistics statistics;
    Estimate(statistics, 10000000, 4, 2000000);
    EXPECT_EQ(statistics.GetRate(), 500000);
    EXPECT_EQ(statistics.GetSecondsLeft(), 16);
    EXPECT_EQ(statistics.GetTimeLeftText(), L"00:00:16");
    EXPECT_EQ(statistics.GetRateText(), L"488 KB/s");
}

TEST_F(CKvNetworkStatisticsTest, TimeLeftTexts)
{
    struct Case { ULONGLONG total; ULONGLONG done; int after; LPCWSTR text; };
    const Case cases[] = {
        {3725 + 1, 1, 1, L"01:02:05"},               // 1 byte a second, 3725 left
        {360000 + 10, 10, 10, L"100:00:00"},         // hours are not capped
        {59 + 2, 2, 2, L"00:00:59"},
        {100, 100, 5, L"00:00:00"},                  // done
        {100, 500, 1, L"00:00:00"},                  // more done than announced: nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CKvNetworkStatistics statistics;
        Estimate(statistics, c.total, c.after, c.done);
        EXPECT_EQ(statistics.GetTimeLeftText(), c.text);
    }
}

TEST_F(CKvNetworkStatisticsTest, RateZeroGivesAnEmptyTextAndZeroTimeLeft)
{
    CKvNetworkStatistics statistics;
    Estimate(statistics, 1000, 10, 5);   // 5 / 10 is 0 bytes a second
    EXPECT_EQ(statistics.GetRate(), 0);
    EXPECT_EQ(statistics.GetRateText(), L"");
    EXPECT_EQ(statistics.GetTimeLeftText(), L"00:00:00");
}

TEST_F(CKvNetworkStatisticsTest, TheFirstSecondKeepsThePreviousRate)
{
    CKvNetworkStatistics statistics;
    statistics.Start(1000);
    statistics.Update(100);   // same second as the start
    EXPECT_EQ(statistics.GetRate(), 0);
    EXPECT_EQ(statistics.GetTimeLeftText(), L"00:00:00");
    seconds += 2;
    statistics.Update(400);
    EXPECT_EQ(statistics.GetRate(), 200);
    EXPECT_EQ(statistics.GetSecondsLeft(), 3);
}

TEST_F(CKvNetworkStatisticsTest, StartResetsEverything)
{
    CKvNetworkStatistics statistics;
    Estimate(statistics, 1000, 2, 400);
    ASSERT_NE(statistics.GetRate(), 0);
    statistics.Start(50);
    EXPECT_EQ(statistics.GetRate(), 0);
    EXPECT_EQ(statistics.GetSecondsLeft(), 0);
}

// The interval comes from "CallbackTimeout", read afresh at each reset; 0 or below means every
// chunk, not a timer that never elapses.
TEST_F(CKvNetworkStatisticsTest, CallbackIntervalFromTheSetting)
{
    PrivateCurrentUser user;
    ASSERT_TRUE(user.Redirected());
    CKorvaZELApp app;
    app.SetRegistryKey(CKorvaZELApp::kRegistryKey);
    app.SetProfileName(CKorvaZELApp::kProfileName);

    CKvNetworkStatistics statistics;
    EXPECT_EQ(statistics.GetTickTimer().GetTimeout(), 250u);
    ticks += 250;
    EXPECT_FALSE(statistics.IsCallbackDue());
    ticks += 1;
    EXPECT_TRUE(statistics.IsCallbackDue());

    SetInternetCallbackTimeout(40);
    statistics.Reset();
    EXPECT_EQ(statistics.GetTickTimer().GetTimeout(), 40u);
    ticks += 41;
    EXPECT_TRUE(statistics.IsCallbackDue());

    for (int stored : {0, -1, -250}) {
        SCOPED_TRACE(stored);
        SetInternetCallbackTimeout(stored);
        statistics.Start(100);
        EXPECT_EQ(statistics.GetTickTimer().GetTimeout(), 0u);
        EXPECT_TRUE(statistics.IsCallbackDue());
        EXPECT_TRUE(statistics.IsCallbackDue());   // the same tick: still every chunk
    }
}
