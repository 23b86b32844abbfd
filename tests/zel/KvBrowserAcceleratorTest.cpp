// The accelerator registry and its message hook with real windows: a browser host window, the
// control's windows inside it and a fake in-place active object for each registration.
#include "zel/KvBrowserAccelerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Messages that reached a window procedure: (window, message).
std::vector<std::pair<HWND, UINT>> g_dispatched;

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_APP)
        g_dispatched.emplace_back(window, message);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t kWindowClass[] = L"KvAcceleratorTestWindow";

class FakeActiveObject : public IOleInPlaceActiveObject
{
public:
    explicit FakeActiveObject(HRESULT answer) : answer(answer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) ||
            IsEqualIID(iid, IID_IOleInPlaceActiveObject)) {
            *out = static_cast<IOleInPlaceActiveObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override
    {
        offered.emplace_back(message->hwnd, message->message);
        return answer;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    HRESULT answer;
    ULONG references = 1;
    std::vector<std::pair<HWND, UINT>> offered;
};

class BrowserAcceleratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RecordingWindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        ::RegisterClassW(&windowClass);   // the second test finds it registered already
        g_dispatched.clear();
        host = Window(nullptr);
        control = Window(host);
        inner = Window(control);
        otherHost = Window(nullptr);
        otherControl = Window(otherHost);
        ASSERT_TRUE(host && control && inner && otherHost && otherControl);
        Pump();
        g_dispatched.clear();
    }
    void TearDown() override
    {
        for (HWND window : {host, otherHost})
            UnregisterBrowserAccelerator(window);
        for (HWND window : {inner, control, host, otherControl, otherHost})
            ::DestroyWindow(window);
        EXPECT_EQ(GetBrowserAcceleratorCount(), 0u);
        EXPECT_FALSE(IsBrowserAcceleratorHookInstalled());
    }

    static HWND Window(HWND parent)
    {
        return ::CreateWindowExW(0, kWindowClass, L"", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0,
                                 100, 100, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    // The message loop of a dialog: each message taken off the queue, then dispatched.
    static void Pump()
    {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    static void PostKey(HWND window)
    {
        // A key without a character: the loop's TranslateMessage adds no WM_CHAR.
        ASSERT_TRUE(::PostMessageW(window, WM_KEYDOWN, VK_F5, 0));
    }
    static std::vector<std::pair<HWND, UINT>> Keys(HWND window)
    {
        return {{window, WM_KEYDOWN}};
    }

    // Kept until the fixture goes, after TearDown has unregistered every window.
    FakeActiveObject& Object(HRESULT answer)
    {
        objects.push_back(std::make_unique<FakeActiveObject>(answer));
        return *objects.back();
    }

    std::vector<std::unique_ptr<FakeActiveObject>> objects;
    HWND host = nullptr;
    HWND control = nullptr;
    HWND inner = nullptr;
    HWND otherHost = nullptr;
    HWND otherControl = nullptr;
};

TEST_F(BrowserAcceleratorTest, SOkConsumesTheMessageSFalseLetsItBeDispatched)
{
    FakeActiveObject& object = Object(S_OK);
    RegisterBrowserAccelerator(host, &object);
    PostKey(inner);
    Pump();
    EXPECT_EQ(object.offered, Keys(inner));
    EXPECT_TRUE(g_dispatched.empty());   // no window procedure saw it

    object.offered.clear();
    object.answer = S_FALSE;
    PostKey(control);
    Pump();
    EXPECT_EQ(object.offered, Keys(control));
    EXPECT_EQ(g_dispatched, Keys(control));
}

TEST_F(BrowserAcceleratorTest, TheHostWindowsOwnMessagesAndOtherWindowsAreNotOffered)
{
    FakeActiveObject& object = Object(S_OK);
    RegisterBrowserAccelerator(host, &object);
    PostKey(host);
    PostKey(otherControl);
    Pump();
    EXPECT_TRUE(object.offered.empty());
    EXPECT_EQ(g_dispatched, (std::vector<std::pair<HWND, UINT>>{{host, WM_KEYDOWN}, {otherControl, WM_KEYDOWN}}));
}

TEST_F(BrowserAcceleratorTest, AMessagePeekedWithoutRemovalIsOfferedOnlyWhenTaken)
{
    FakeActiveObject& object = Object(S_FALSE);
    RegisterBrowserAccelerator(host, &object);
    PostKey(inner);
    MSG message;
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_TRUE(object.offered.empty());
    Pump();
    EXPECT_EQ(object.offered, Keys(inner));
    EXPECT_EQ(g_dispatched, Keys(inner));
}

TEST_F(BrowserAcceleratorTest, TwoDialogsShareOneHookUntilTheSecondGoes)
{
    FakeActiveObject& first = Object(S_OK);
    FakeActiveObject& second = Object(S_OK);
    RegisterBrowserAccelerator(host, &first);
    EXPECT_TRUE(IsBrowserAcceleratorHookInstalled());
    RegisterBrowserAccelerator(otherHost, &second);
    EXPECT_EQ(GetBrowserAcceleratorCount(), 2u);
    EXPECT_EQ(first.references, 2u);   // one reference per entry
    EXPECT_EQ(second.references, 2u);

    UnregisterBrowserAccelerator(host);
    EXPECT_EQ(first.references, 1u);
    EXPECT_TRUE(IsBrowserAcceleratorHookInstalled());
    PostKey(otherControl);
    PostKey(inner);
    Pump();
    EXPECT_EQ(second.offered, Keys(otherControl));
    EXPECT_TRUE(first.offered.empty());
    EXPECT_EQ(g_dispatched, Keys(inner));

    UnregisterBrowserAccelerator(otherHost);
    EXPECT_FALSE(IsBrowserAcceleratorHookInstalled());
    EXPECT_EQ(second.references, 1u);
    PostKey(otherControl);
    Pump();
    EXPECT_EQ(second.offered.size(), 1u);   // no hook, no offer
}

TEST_F(BrowserAcceleratorTest, MatchingEntriesAreAskedInOrderUntilOneConsumes)
{
    FakeActiveObject& outer = Object(S_FALSE);
    FakeActiveObject& nested = Object(S_OK);
    FakeActiveObject& last = Object(S_OK);
    RegisterBrowserAccelerator(host, &outer);
    RegisterBrowserAccelerator(control, &nested);   // an ancestor of inner as well
    RegisterBrowserAccelerator(host, &last);
    PostKey(inner);
    Pump();
    EXPECT_EQ(outer.offered, Keys(inner));
    EXPECT_EQ(nested.offered, Keys(inner));
    EXPECT_TRUE(last.offered.empty());
    EXPECT_TRUE(g_dispatched.empty());

    // Every entry of a window goes at once.
    UnregisterBrowserAccelerator(host);
    EXPECT_EQ(GetBrowserAcceleratorCount(), 1u);
    EXPECT_EQ(outer.references, 1u);
    EXPECT_EQ(last.references, 1u);
    UnregisterBrowserAccelerator(control);
}

TEST_F(BrowserAcceleratorTest, UnknownWindowsAndNullObjectsChangeNothing)
{
    RegisterBrowserAccelerator(host, nullptr);
    EXPECT_EQ(GetBrowserAcceleratorCount(), 0u);
    EXPECT_FALSE(IsBrowserAcceleratorHookInstalled());

    FakeActiveObject& object = Object(S_OK);
    RegisterBrowserAccelerator(host, &object);
    UnregisterBrowserAccelerator(otherHost);
    UnregisterBrowserAccelerator(nullptr);
    EXPECT_EQ(GetBrowserAcceleratorCount(), 1u);
    EXPECT_TRUE(IsBrowserAcceleratorHookInstalled());
    EXPECT_EQ(object.references, 2u);
}

TEST(BrowserAcceleratorHook, PassesOnWhatItIsNotGiven)
{
    // No message, a negative code: nothing is touched, the chain's answer comes back.
    EXPECT_EQ(BrowserAcceleratorHookProc(HC_ACTION, PM_REMOVE, 0), 0);
    MSG message = {};
    message.message = WM_KEYDOWN;
    EXPECT_EQ(BrowserAcceleratorHookProc(-1, PM_REMOVE, reinterpret_cast<LPARAM>(&message)), 0);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
}

} // namespace
