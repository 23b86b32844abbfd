// The default local clock (system clock plus a cached offset) agrees with ::GetLocalTime.
#include "classlib/Seams.h"

#include <gtest/gtest.h>

namespace {

LONGLONG Stamp(const SYSTEMTIME& time)
{
    FILETIME ft;
    EXPECT_TRUE(::SystemTimeToFileTime(&time, &ft));
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

} // namespace

TEST(LocalTimeSeam, DefaultClockAgreesWithGetLocalTime)
{
    KvSeams::SetLocalTimeHook(nullptr);
    for (int i = 0; i < 3; ++i) {
        SYSTEMTIME before, seam, after;
        ::GetLocalTime(&before);
        KvSeams::LocalTime(&seam);
        ::GetLocalTime(&after);
        EXPECT_GE(Stamp(seam), Stamp(before) - 10000);   // within a millisecond of rounding
        EXPECT_LE(Stamp(seam), Stamp(after) + 10000);
        if (before.wDay == after.wDay)
            EXPECT_EQ(seam.wDayOfWeek, after.wDayOfWeek);
    }
}

TEST(LocalTimeSeam, HookReplacesTheClock)
{
    const SYSTEMTIME fixed = {2026, 12, 6, 19, 9, 47, 37, 123};
    KvSeams::SetLocalTimeHook([&](SYSTEMTIME* time) { *time = fixed; });
    SYSTEMTIME seen = {};
    KvSeams::LocalTime(&seen);
    KvSeams::SetLocalTimeHook(nullptr);
    EXPECT_EQ(Stamp(seen), Stamp(fixed));
}
