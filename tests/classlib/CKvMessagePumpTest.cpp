// The one message pump of the waits on a thread with windows: it ends when its event is
// signalled, and by its bound whatever the thread's windows do, a window that never validates
// its paint region included; messages sent to the thread's windows are answered meanwhile, and
// a quit request is left for the owner's loop.
#include "classlib/CKvMessagePump.h"
#include "classlib/CHandleT.h"
#include "support/MessageOnlyWindow.h"
#include "support/PaintCountingWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr DWORD kBoundMs = 300;
// What the machine may add under load: "not forever, not twice".
constexpr DWORD kSlackMs = 3000;

ULONGLONG Since(ULONGLONG start)
{
    return ::GetTickCount64() - start;
}

TEST(CKvMessagePump, AWaitEndsWhenItsEventIsSignalled)
{
    CKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread setter([&] {
        ::Sleep(100);
        ::SetEvent(event);
    });
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_TRUE(CKvMessagePump(60000).Wait(event));
    setter.join();
    EXPECT_LT(Since(start), static_cast<ULONGLONG>(kSlackMs));
}

// Each way of pumping, while a window of the thread answers its paint messages without
// validating (for far longer than the bound).
struct PumpCase {
    const char* name;
    void (*pump)();
};

void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }

class NeverValidatingWindowTest : public ::testing::TestWithParam<PumpCase>
{
};

TEST_P(NeverValidatingWindowTest, CannotHoldThePumpPastItsBound)
{
    PaintCountingWindow window(true, kBoundMs + 2 * kSlackMs);
    if (!window.Handle())
        GTEST_SKIP() << "no window without a display";
    ::InvalidateRect(window.Handle(), nullptr, FALSE);
    const ULONGLONG start = ::GetTickCount64();
    GetParam().pump();
    EXPECT_LT(Since(start), static_cast<ULONGLONG>(kBoundMs + kSlackMs));
    EXPECT_GT(window.Paints(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pumps, NeverValidatingWindowTest,
    ::testing::Values(PumpCase{"WaitWithoutEvent", [] { CKvMessagePump(kBoundMs).Wait(nullptr); }},
                      PumpCase{"WaitForAnEventNeverSet",
                               [] {
                                   CKernelHandle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
                                   EXPECT_FALSE(CKvMessagePump(kBoundMs).Wait(never));
                               }},
                      PumpCase{"DispatchPaints", [] { CKvMessagePump(kBoundMs).DispatchQueued(); }},
                      PumpCase{"DispatchEverything",
                               [] { CKvMessagePump(kBoundMs, CKvMessagePump::Queue::Posted).DispatchQueued(); }}),
    [](const ::testing::TestParamInfo<PumpCase>& info) { return std::string(info.param.name); });

LRESULT CALLBACK AnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_APP ? 42 : ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(CKvMessagePump, MessagesSentToTheThreadsWindowsAreAnsweredWhileItWaits)
{
    const HWND window = CreateMessageOnlyWindow(L"KvMessagePumpTest", AnsweringProc);
    if (!window)
        GTEST_SKIP() << "no window without a display";
    CKernelHandle answered(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD_PTR result = 0;
    std::thread sender([&] {
        if (::SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_BLOCK, 60000, &result))
            ::SetEvent(answered);
    });
    EXPECT_TRUE(CKvMessagePump(60000).Wait(answered));
    sender.join();
    ::DestroyWindow(window);
    EXPECT_EQ(result, 42u);
}

TEST(CKvMessagePump, AQuitRequestIsLeftForTheOwnersLoop)
{
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);   // the thread has a queue
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 1, 0, 0);
    ::PostQuitMessage(7);
    CKvMessagePump(kBoundMs, CKvMessagePump::Queue::Posted).DispatchQueued();
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE));
}

} // namespace
