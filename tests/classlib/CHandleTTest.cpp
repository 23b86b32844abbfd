// The one owner of Win32 handles: closes once, on destruction or when replaced, never the
// kind's invalid value, and hands its handle on by move or Detach.
#include "classlib/CHandleT.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<HANDLE> g_closed;

BOOL WINAPI RecordClose(HANDLE handle)
{
    g_closed.push_back(handle);
    return TRUE;
}

using CZeroOwner = CHandleT<HANDLE, &RecordClose>;
using CMinusOneOwner = CHandleT<HANDLE, &RecordClose, -1>;

HANDLE Fake(INT_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

class CHandleTTest : public ::testing::Test
{
protected:
    void SetUp() override { g_closed.clear(); }
};

TEST_F(CHandleTTest, ClosesOnDestructionOnce)
{
    {
        const CZeroOwner owner(Fake(0x10));
        EXPECT_TRUE(owner.IsValid());
        EXPECT_EQ(owner.Get(), Fake(0x10));
    }
    EXPECT_EQ(g_closed, std::vector<HANDLE>{Fake(0x10)});
    {
        CZeroOwner owner(Fake(0x11));
        owner.Close();
        owner.Close();
    }
    EXPECT_EQ(g_closed, (std::vector<HANDLE>{Fake(0x10), Fake(0x11)}));
}

TEST_F(CHandleTTest, TheKindsInvalidValueIsNeverClosed)
{
    {
        const CMinusOneOwner none;
        EXPECT_FALSE(none.IsValid());
        EXPECT_EQ(none.Get(), INVALID_HANDLE_VALUE);
        const CMinusOneOwner failed(INVALID_HANDLE_VALUE);   // what CreateFile gives on failure
        EXPECT_FALSE(failed);
        const CZeroOwner zero;
        EXPECT_EQ(zero.Get(), nullptr);
    }
    EXPECT_TRUE(g_closed.empty());
    {
        // Where -1 means "none", 0 is a handle like any other, and the other way round.
        const CMinusOneOwner zero(Fake(0));
        EXPECT_TRUE(zero.IsValid());
        const CZeroOwner minusOne(INVALID_HANDLE_VALUE);
        EXPECT_TRUE(minusOne.IsValid());
    }
    EXPECT_EQ(g_closed.size(), 2u);
}

TEST_F(CHandleTTest, MoveHandsTheHandleOn)
{
    CMinusOneOwner first(Fake(0x20));
    CMinusOneOwner second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(second.Get(), Fake(0x20));
    EXPECT_TRUE(g_closed.empty());

    CMinusOneOwner third(Fake(0x21));
    third = std::move(second);   // the old one goes, the moved one stays open
    EXPECT_EQ(g_closed, std::vector<HANDLE>{Fake(0x21)});
    EXPECT_EQ(third.Get(), Fake(0x20));
    third = std::move(third);
    EXPECT_EQ(third.Get(), Fake(0x20));
    EXPECT_EQ(g_closed.size(), 1u);
}

TEST_F(CHandleTTest, AttachClosesTheOldDetachGivesUpOwnership)
{
    CZeroOwner owner(Fake(0x30));
    owner.Attach(Fake(0x30));    // the same handle: nothing is closed
    EXPECT_TRUE(g_closed.empty());
    owner.Attach(Fake(0x31));
    EXPECT_EQ(g_closed, std::vector<HANDLE>{Fake(0x30)});
    EXPECT_EQ(owner.Detach(), Fake(0x31));
    EXPECT_FALSE(owner.IsValid());
    HANDLE* out = &owner;        // for an out-parameter
    *out = Fake(0x32);
    EXPECT_EQ(owner.Get(), Fake(0x32));
    owner.Close();
    EXPECT_EQ(g_closed, (std::vector<HANDLE>{Fake(0x30), Fake(0x32)}));
}

TEST_F(CHandleTTest, AKernelHandleIsReallyClosed)
{
    HANDLE raw = nullptr;
    {
        const CKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event);
        raw = event;
        DWORD flags = 0;
        EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(raw, &flags));
    const CFileHandle file(::CreateFileW(L"C:\\no\\such\\folder\\f.bin", GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(file);
}

} // namespace
