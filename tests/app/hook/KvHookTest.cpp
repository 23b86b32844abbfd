// The magic-word hook with keys sent by SendInput to a window of this thread, under Xvfb; the
// tick count through its seam. Each key is waited for until this thread has taken it. The
// window stays hidden: with a shown one, keys sent at once after it was shown lost their state
// (a left Ctrl key read up again when its own message arrived), as the display's focus came
// later.
#include "app/CKorvaZELApp.h"
#include "app/CKvHook.h"
#include "app/TestFiles.h"
#include "classlib/CFileDialog.h"
#include "classlib/Seams.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

namespace {

int g_fired = 0;
void Fired()
{
    ++g_fired;
}

class HookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fired = 0;
        s_tick = 1000;
        m_window = ::CreateWindowExW(0, L"STATIC", L"hook test", WS_OVERLAPPEDWINDOW, 0, 0,
                                     200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        ::SetForegroundWindow(m_window);
        ::SetFocus(m_window);
        ASSERT_TRUE(kvtest::WaitUntil([this] {
            kvtest::PumpMessages();
            return ::GetForegroundWindow() == m_window && ::GetFocus() == m_window;
        }));
    }
    void TearDown() override
    {
        CKvHook::RemoveMagic(L"log");
        CKvHook::Unhook();
        if (m_window)
            ::DestroyWindow(m_window);
    }

    // Sends the key and takes this thread's messages until its own has been taken, which is
    // when the hook sees it; the hook passes every key on. Up to seconds on a busy machine.
    static void Key(WORD key, bool up)
    {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        if (key == VK_RCONTROL)
            input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;   // as the right Ctrl key sends it
        ASSERT_EQ(::SendInput(1, &input, sizeof(input)), 1u);
        const WPARAM expected = key == VK_LCONTROL || key == VK_RCONTROL ? VK_CONTROL : key;
        bool taken = false;
        const bool seen = kvtest::WaitUntil([&] {
            MSG message;
            while (!taken && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                taken = message.message == (up ? WM_KEYUP : WM_KEYDOWN) && message.wParam == expected;
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            return taken;
        });
        EXPECT_TRUE(seen) << "key " << key << (up ? " up" : " down") << " never reached the window";
    }
    static void BothCtrlKeys()
    {
        Key(VK_LCONTROL, false);
        Key(VK_RCONTROL, false);
        Key(VK_RCONTROL, true);
        Key(VK_LCONTROL, true);
    }
    // Each key `step` ms after the one before.
    static void Type(LPCWSTR letters, DWORD step)
    {
        for (; *letters; ++letters) {
            s_tick += step;
            Key(static_cast<WORD>(*letters), false);
            Key(static_cast<WORD>(*letters), true);
        }
    }

    static DWORD s_tick;
    const ScopedSeam m_clock{KvSeams::SetTickCountHook, [] { return s_tick; }};
    HWND m_window = nullptr;
};
DWORD HookTest::s_tick = 0;

} // namespace

TEST_F(HookTest, TheWordAfterBothCtrlKeysRunsItsCallbackOnce)
{
    CKvHook::AddMagic(L"log", Fired);
    ASSERT_TRUE(CKvHook::IsInstalled());
    Type(L"LOG", 100);
    EXPECT_EQ(g_fired, 0) << "without the Ctrl keys";
    BothCtrlKeys();
    Type(L"LOG", 100);
    EXPECT_EQ(g_fired, 1);
    Type(L"LOG", 100);
    EXPECT_EQ(g_fired, 1) << "recording ended with the word";
}

TEST_F(HookTest, AKeyPastTheTimeoutEndsTheWord)
{
    CKvHook::AddMagic(L"log", Fired);
    BothCtrlKeys();
    Type(L"LO", 100);
    Type(L"G", 2500);
    EXPECT_EQ(g_fired, 0);
    BothCtrlKeys();
    Type(L"LOG", 1999);
    EXPECT_EQ(g_fired, 1);
}

TEST_F(HookTest, TheTickCountWrappingInsideAWordDoesNotEndIt)
{
    CKvHook::AddMagic(L"log", Fired);
    s_tick = 0xFFFFFF00u;
    BothCtrlKeys();
    Type(L"LOG", 200);   // the second key comes after the wrap
    EXPECT_EQ(g_fired, 1);
}

TEST_F(HookTest, AHeldKeyCountsOnce)
{
    CKvHook::AddMagic(L"log", Fired);
    BothCtrlKeys();
    s_tick += 100;
    Key('L', false);
    Key('L', false);   // auto-repeat
    Key('L', true);
    Type(L"OG", 100);
    EXPECT_EQ(g_fired, 1);
}

TEST_F(HookTest, KeysTypedWhileACallbackRunsPassUntouched)
{
    static int s_inner = 0;
    s_inner = 0;
    CKvHook::AddMagic(L"log", [] {
        ++g_fired;
        // As a dialog's own message loop would: the word typed again does not fire inside.
        BothCtrlKeys();
        Type(L"LOG", 100);
        ++s_inner;
    });
    BothCtrlKeys();
    Type(L"LOG", 100);
    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(s_inner, 1);
}

TEST_F(HookTest, WordsAreUpperCasedAndRemovable)
{
    CKvHook::AddMagic(L"", Fired);   // ignored
    CKvHook::AddMagic(L"lOg", Fired);
    CKvHook::RemoveMagic(L"never registered");
    BothCtrlKeys();
    Type(L"LOG", 100);
    EXPECT_EQ(g_fired, 1);
    CKvHook::RemoveMagic(L"LOG");
    BothCtrlKeys();
    Type(L"LOG", 100);
    EXPECT_EQ(g_fired, 1);
}

TEST_F(HookTest, EnableZeroInstallsNoHook)
{
    const std::wstring file = kvtest::BesideTestProgram(kvtest::UniqueName(L"keyhook").c_str()) + L".cfg";
    kvtest::WriteBytes(file, "[korvazel-overrides]\r\nkeyhook*enable=0\r\n");
    {
        auto app = std::make_unique<CKorvaZELApp>();
        app->AddFile(file.c_str(), FALSE);
        CKvHook::AddMagic(L"log", Fired);
        EXPECT_FALSE(CKvHook::IsInstalled());
        BothCtrlKeys();
        Type(L"LOG", 100);
        EXPECT_EQ(g_fired, 0);
        CKvHook::RemoveMagic(L"log");
    }
    ::DeleteFileW(file.c_str());
}

TEST_F(HookTest, TheLoggersWordOpensTheSaveLogDialog)
{
    int dialogs = 0;
    {
        const ScopedSeam saveDialog(CFileDialog::SetModalHook, [&](CFileDialog&) -> INT_PTR {
            ++dialogs;
            return IDCANCEL;
        });
        CKorvaZELApp app;   // its logger registers its word with the hook
        app.Init(L"", LOG_ERR, TRUE, 10485760, 20971520);
        ASSERT_TRUE(CKvHook::IsInstalled());
        BothCtrlKeys();
        CString word = app.GetMagicWord();
        Type(word.MakeUpper(), 100);
        app.Shutdown();
    }
    EXPECT_EQ(dialogs, 1);
}
