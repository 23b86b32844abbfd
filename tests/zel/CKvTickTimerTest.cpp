// The interval timer on an injected tick count.
#include "zel/CKvTickTimer.h"

#include "classlib/Seams.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

namespace {

class CKvTickTimerTest : public ::testing::Test
{
protected:
    DWORD now = 1000;
    // The hook reads now afresh on each call, so a test moves the clock just by changing the
    // field.
    const ScopedSeam clock{KvSeams::SetTickCountHook, [this] { return now; }};
};

} // namespace

TEST_F(CKvTickTimerTest, ElapsedOnlyAfterMoreThanTheTimeout)
{
    CKvTickTimer timer(500);
    now += 500;
    EXPECT_FALSE(timer.IsElapsed());
    now += 1;
    EXPECT_TRUE(timer.IsElapsed());
    // It restarted at the moment it reported.
    now += 500;
    EXPECT_FALSE(timer.IsElapsed());
    now += 1;
    EXPECT_TRUE(timer.IsElapsed());
}

TEST_F(CKvTickTimerTest, AcrossTheWrapOfTheTickCount)
{
    now = 0xFFFFFF00;
    CKvTickTimer timer(500);
    now += 500;   // wrapped to 0x000000F4
    ASSERT_LT(now, 0x100u);
    // Taken as an unsigned difference, the time passed is still 500 across the wrap, which is not
    // more than the timeout.
    EXPECT_FALSE(timer.IsElapsed());
    now += 1;
    EXPECT_TRUE(timer.IsElapsed());

    now = 0xFFFFFFFF;
    timer.Restart();
    // From 0xFFFFFFFF to 100 is 101 ticks, and to 501 it is 502, which is above 500.
    now = 100;
    EXPECT_FALSE(timer.IsElapsed());
    now = 501;
    EXPECT_TRUE(timer.IsElapsed());
}

TEST_F(CKvTickTimerTest, SetTimeoutRestarts)
{
    CKvTickTimer timer(500);
    now += 400;
    timer.SetTimeout(250);
    EXPECT_EQ(timer.GetTimeout(), 250u);
    // If the 400 ticks before SetTimeout still counted, 650 would have passed here and the timer
    // would report.
    now += 250;
    EXPECT_FALSE(timer.IsElapsed());
    now += 1;
    EXPECT_TRUE(timer.IsElapsed());
}

TEST_F(CKvTickTimerTest, ZeroTimeoutElapsesAfterAnyTick)
{
    CKvTickTimer timer(0);
    // No tick has passed, and 0 is not more than 0.
    EXPECT_FALSE(timer.IsElapsed());
    now += 1;
    EXPECT_TRUE(timer.IsElapsed());
}
