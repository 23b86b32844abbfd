// The message pump over the calling thread's queue.
#include "support/MessageOnlyWindow.h"
#include "zel/KvGlobal.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class PumpMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);   // makes sure the thread has a queue
        Drain();
    }
    void TearDown() override { Drain(); }

    static void Post(UINT message, WPARAM wParam = 0)
    {
        ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), message, wParam, 0));
    }

    // Every message still queued, removed in order.
    static std::vector<UINT> Drain()
    {
        std::vector<UINT> left;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            left.push_back(msg.message);
        return left;
    }
};

const UINT kFirst = WM_APP + 1;
const UINT kSecond = WM_APP + 2;
const UINT kOutside = WM_APP + 9;

std::vector<UINT> g_received;

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP)
        g_received.push_back(message);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

TEST_F(PumpMessagesTest, RemovesOnlyTheRange)
{
    Post(kFirst);
    Post(kOutside);
    Post(kSecond);
    Post(kFirst);
    PumpMessages(kFirst, kSecond);
    EXPECT_EQ(Drain(), std::vector<UINT>{ kOutside });
}

TEST_F(PumpMessagesTest, ZeroToZeroTakesEverything)
{
    Post(kFirst);
    Post(kOutside);
    Post(WM_USER);
    PumpMessages(0, 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PumpMessagesTest, LeavesAQuitRequestForTheOwnersLoop)
{
    Post(kFirst);
    ::PostQuitMessage(7);
    PumpMessages(0, 0);
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(PumpMessagesTest, DispatchesToTheWindow)
{
    const HWND window = CreateMessageOnlyWindow(L"KvPumpMessagesTest", RecordingWindowProc);
    if (window == nullptr)
        GTEST_SKIP() << "no window without a display";

    g_received.clear();
    ::PostMessageW(window, kFirst, 0, 0);
    ::PostMessageW(window, kOutside, 0, 0);
    PumpMessages(kFirst, kFirst);
    EXPECT_EQ(g_received, std::vector<UINT>{ kFirst });
    PumpMessages(0, 0);
    EXPECT_EQ(g_received, (std::vector<UINT>{ kFirst, kOutside }));
    ::DestroyWindow(window);
}
