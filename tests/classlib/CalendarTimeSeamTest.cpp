// The calendar clock of the seams: the runtime's time() without its cost, or a test's own.
#include "classlib/Seams.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(CalendarTimeSeam, AgreesWithTheRuntimeAndYieldsToAHook)
{
    const __int64 before = _time64(nullptr);
    const __int64 seconds = KvSeams::CalendarTime();
    const __int64 after = _time64(nullptr);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    {
        const ScopedSeam clock(KvSeams::SetCalendarTimeHook, [] { return static_cast<__int64>(86400); });
        EXPECT_EQ(KvSeams::CalendarTime(), 86400);
    }
    EXPECT_GE(KvSeams::CalendarTime(), after);
}
