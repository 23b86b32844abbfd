// The bounds of the transfer running on a thread: none without a scope, the tighter one of
// nested scopes, the outer one again after an inner scope ends, and none on another thread.
#include "zel/CKvTransferBounds.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr DWORD kConfigured = 20000;

TEST(CKvTransferBounds, WithoutAScopeTheConfiguredTimeoutAndNoSizeBoundHold)
{
    EXPECT_EQ(CKvTransferBounds::Wait(kConfigured), kConfigured);
    EXPECT_FALSE(CKvTransferBounds::Expired());
    EXPECT_EQ(CKvTransferBounds::MaxBytes(), ~0ull);
}

TEST(CKvTransferBounds, NestedScopesKeepTheTighterBound)
{
    {
        const CKvTransferBounds outer(5000, 1000);
        EXPECT_LE(CKvTransferBounds::Wait(kConfigured), 5000u);
        EXPECT_GT(CKvTransferBounds::Wait(kConfigured), 4000u);
        EXPECT_EQ(CKvTransferBounds::Wait(100), 100u);   // the configured time-out when nearer
        {
            const CKvTransferBounds looser(60000, 5000);
            EXPECT_LE(CKvTransferBounds::Wait(kConfigured), 5000u);
            EXPECT_EQ(CKvTransferBounds::MaxBytes(), 1000u);
            const CKvTransferBounds tighter(1000, 10);
            EXPECT_LE(CKvTransferBounds::Wait(kConfigured), 1000u);
            EXPECT_EQ(CKvTransferBounds::MaxBytes(), 10u);
        }
        EXPECT_GT(CKvTransferBounds::Wait(kConfigured), 4000u);
        EXPECT_EQ(CKvTransferBounds::MaxBytes(), 1000u);
        std::thread other([] { EXPECT_EQ(CKvTransferBounds::MaxBytes(), ~0ull); });
        other.join();
    }
    EXPECT_EQ(CKvTransferBounds::MaxBytes(), ~0ull);
}

TEST(CKvTransferBounds, APassedOrNearDeadlineHasExpired)
{
    {
        const CKvTransferBounds passed(0, 1000);
        EXPECT_EQ(CKvTransferBounds::Wait(kConfigured), 0u);
        EXPECT_TRUE(CKvTransferBounds::Expired());
    }
    {
        const CKvTransferBounds soon(CKvTransferBounds::kSlackMs / 2, 1000);
        EXPECT_TRUE(CKvTransferBounds::Expired());
    }
    const CKvTransferBounds ahead(10000, 1000);
    EXPECT_FALSE(CKvTransferBounds::Expired());
}

} // namespace
