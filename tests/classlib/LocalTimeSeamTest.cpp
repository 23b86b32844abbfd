// The default local clock (system clock plus a cached offset, reused within a tick) agrees
// with ::GetLocalTime.
#include "classlib/Seams.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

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
        // The answer may be that of an earlier call within the same clock tick.
        const LONGLONG tick = 20 * 10000;
        EXPECT_GE(Stamp(seam), Stamp(before) - tick);
        EXPECT_LE(Stamp(seam), Stamp(after) + tick);
        if (before.wDay == after.wDay) {
            EXPECT_EQ(seam.wDayOfWeek, after.wDayOfWeek);
        }
    }
}

TEST(LocalTimeSeam, HookReplacesTheClock)
{
    const SYSTEMTIME fixed = {2026, 12, 6, 19, 9, 47, 37, 123};
    SYSTEMTIME seen = {};
    {
        const ScopedSeam clock(KvSeams::SetLocalTimeHook, [&](SYSTEMTIME* time) { *time = fixed; });
        KvSeams::LocalTime(&seen);
    }
    EXPECT_EQ(Stamp(seen), Stamp(fixed));
    // Undone with its scope: the system clock again.
    SYSTEMTIME now = {};
    KvSeams::LocalTime(&now);
    EXPECT_GT(now.wYear, 2000);
    EXPECT_NE(Stamp(now), Stamp(fixed));
}

TEST(LocalTimeSeam, ManyThreadsSeeAWholeTime)
{
    KvSeams::SetLocalTimeHook(nullptr);
    SYSTEMTIME reference;
    ::GetLocalTime(&reference);
    const LONGLONG start = Stamp(reference);
    std::atomic<int> bad{0};
    auto worker = [&] {
        for (int i = 0; i < 20000; ++i) {
            SYSTEMTIME t;
            KvSeams::LocalTime(&t);
            FILETIME ft;
            // A torn answer would mix two times; it would rarely even be a valid time.
            if (!::SystemTimeToFileTime(&t, &ft) || Stamp(t) < start - 20 * 10000)
                ++bad;
        }
    };
    std::thread a(worker), b(worker), c(worker), d(worker);
    a.join(); b.join(); c.join(); d.join();
    EXPECT_EQ(bad.load(), 0);
}
