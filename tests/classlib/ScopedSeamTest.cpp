// A seam set for a scope is undone however the scope ends, and gives back what it replaced.
#include "classlib/Seams.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Global because EXPECT_FATAL_FAILURE cannot use local variables of the test around it.
DWORD g_ticks = 0;

void StopsAtAFailedAssertion()
{
    const ScopedSeam clock(KvSeams::SetTickCountHook, [] { return g_ticks; });
    // A failed ASSERT returns from this function at once, so the hook can be removed by the
    // destructor of clock alone.
    ASSERT_EQ(KvSeams::TickCount(), 1u) << "stopped here";
}

// Whether a tick-count hook is set; the one found is put back.
bool TickCountHooked()
{
    // The setter returns the hook it replaces, so setting nullptr is the way to look at it; moving
    // it back leaves the state unchanged.
    KvSeams::TickCountHook hook = KvSeams::SetTickCountHook(nullptr);
    const bool hooked = static_cast<bool>(hook);
    KvSeams::SetTickCountHook(std::move(hook));
    return hooked;
}

int g_value = 0;
void SetValue(int value) { g_value = value; }

} // namespace

TEST(ScopedSeam, ATestThatStopsAtAFailedAssertionLeavesNoHookBehind)
{
    g_ticks = 2;
    EXPECT_FATAL_FAILURE(StopsAtAFailedAssertion(), "stopped here");
    EXPECT_FALSE(TickCountHooked());
}

TEST(ScopedSeam, AnInnerScopeGivesTheOuterHookBackAlsoWhenItThrows)
{
    const ScopedSeam outer(KvSeams::SetTickCountHook, [] { return DWORD(7); });
    const auto inner = [] {
        // Declared before clock and so destroyed after it: the hook never refers to a dead
        // variable.
        DWORD local = 42;
        const ScopedSeam clock(KvSeams::SetTickCountHook, [&local] { return local; });
        EXPECT_EQ(KvSeams::TickCount(), 42u);
        throw std::runtime_error("inner");
    };
    EXPECT_THROW(inner(), std::runtime_error);
    EXPECT_EQ(KvSeams::TickCount(), 7u);
}

TEST(ScopedSeam, ASetterWithoutAnswerGetsItsDefaultOrTheGivenValueBack)
{
    // SetValue returns nothing, so the 3 cannot be restored: the scope ends with 0, or with the 9
    // given as third argument.
    g_value = 3;
    {
        const ScopedSeam value(SetValue, 5);
        EXPECT_EQ(g_value, 5);
    }
    EXPECT_EQ(g_value, 0);
    {
        const ScopedSeam value(SetValue, 5, 9);
        EXPECT_EQ(g_value, 5);
    }
    EXPECT_EQ(g_value, 9);
}
