// Window objects: message maps, default handling, temporary objects, and a hosted control
// whose events reach the parent's event sink map.
#include "classlib/CEventArgs.h"
#include "classlib/COleControlSite.h"
#include "classlib/CWebBrowser2.h"
#include "classlib/CWnd.h"

#include <gtest/gtest.h>

#include <exdispid.h>
#include <vector>

namespace {

constexpr UINT WM_TEST_PING = WM_APP + 7;

class CTestWnd : public CWnd
{
public:
    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY entries[] = {
            AfxMessageEntry<CTestWnd, &CTestWnd::OnPing>(WM_TEST_PING),
            AfxMessageEntry<CTestWnd, &CTestWnd::OnCommandFive>(WM_COMMAND, 5),
            AfxMessageEntry<CTestWnd, &CTestWnd::OnSetText>(WM_SETTEXT),
        };
        static const AFX_MSGMAP map = {CWnd::GetThisMessageMap(), entries, std::size(entries)};
        return &map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

    static const AFX_EVENTSINKMAP* GetThisEventSinkMap()
    {
        static const AFX_EVENTSINKMAP_ENTRY entries[] = {
            AfxEventEntry<CTestWnd, &CTestWnd::OnStatusText>(-1, DISPID_STATUSTEXTCHANGE),
        };
        static const AFX_EVENTSINKMAP map = {CWnd::GetThisEventSinkMap(), entries, std::size(entries)};
        return &map;
    }
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override { return GetThisEventSinkMap(); }

    LRESULT OnPing(WPARAM wParam, LPARAM lParam)
    {
        if (wParam == 99)
            throw 42;   // must not leave the window procedure
        pings.push_back(static_cast<int>(wParam + lParam));
        return 1234;
    }
    LRESULT OnCommandFive(WPARAM, LPARAM)
    {
        ++commands;
        return 0;
    }
    LRESULT OnSetText(WPARAM, LPARAM)
    {
        ++texts;
        return Default();   // the default handling stores the text
    }
    void OnStatusText(DISPPARAMS* params)
    {
        CEventArgs args(params);
        BSTR text = args.GetBstr(0);
        statusTexts.push_back(text ? text : L"(null)");
    }

    std::vector<int> pings;
    int commands = 0;
    int texts = 0;
    std::vector<std::wstring> statusTexts;
};

RECT Rect(int l, int t, int r, int b)
{
    RECT rc = {l, t, r, b};
    return rc;
}

} // namespace

TEST(CWnd, MessagesReachTheMapAndTheRestTheDefault)
{
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"first", WS_OVERLAPPED, Rect(0, 0, 100, 100), nullptr, 0));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_TEST_PING, 2, 3), 1234);
    EXPECT_EQ(wnd.SendMessage(WM_TEST_PING, 99, 0), 0);   // thrown and dropped
    EXPECT_EQ(wnd.pings, std::vector<int>{5});

    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(5, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(6, 0), 0);
    EXPECT_EQ(wnd.commands, 1);

    wnd.SetWindowText(L"second");
    EXPECT_EQ(wnd.texts, 1);
    EXPECT_EQ(wnd.GetWindowText(), CString(L"second"));

    const HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST(CWnd, ForeignWindowsGetATemporaryObjectAndNoWindowNone)
{
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x7ff0)), nullptr);
    const HWND foreign = ::CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    CWnd* object = CWnd::FromHandle(foreign);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_hWnd, foreign);
    EXPECT_EQ(CWnd::FromHandle(foreign), object);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    ::DestroyWindow(foreign);
}

TEST(CWnd, ADestroyedObjectDestroysItsWindow)
{
    HWND hWnd = nullptr;
    {
        CTestWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"", WS_OVERLAPPED, Rect(0, 0, 10, 10), nullptr, 0));
        hWnd = wnd.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST(CWnd, TheBrowserControlIsHostedAndItsEventsReachTheParentsMap)
{
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    {
        CTestWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_OVERLAPPEDWINDOW, Rect(0, 0, 300, 200), nullptr, 0));
        CWebBrowser2 browser;
        ASSERT_TRUE(browser.Create(L"web", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Rect(0, 0, 300, 200), &parent, -1));
        ASSERT_NE(browser.m_hWnd, nullptr);
        EXPECT_EQ(::GetParent(browser.m_hWnd), parent.m_hWnd);
        EXPECT_TRUE(browser.GetStyle() & WS_TABSTOP);
        EXPECT_TRUE(browser.GetBrowser());
        COleControlSite* site = browser.GetControlSite();
        ASSERT_NE(site, nullptr);
        EXPECT_TRUE(site->IsConnected());

        // The control's event as it would send it.
        VARIANT arg;
        ::VariantInit(&arg);
        V_VT(&arg) = VT_BSTR;
        V_BSTR(&arg) = ::SysAllocString(L"loading");
        DISPPARAMS params = {&arg, nullptr, 1, 0};
        EXPECT_EQ(site->GetEventSink()->Invoke(DISPID_STATUSTEXTCHANGE, IID_NULL, 0, DISPATCH_METHOD, &params,
                                               nullptr, nullptr, nullptr), S_OK);
        // An event nobody handles, and one with arguments of the wrong type.
        V_VT(&arg) = VT_I4;
        ::SysFreeString(V_BSTR(&arg));
        V_I4(&arg) = 3;
        site->GetEventSink()->Invoke(DISPID_TITLECHANGE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        site->GetEventSink()->Invoke(DISPID_STATUSTEXTCHANGE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        site->GetEventSink()->Invoke(DISPID_STATUSTEXTCHANGE, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(parent.statusTexts, (std::vector<std::wstring>{L"loading", L"(null)", L"(null)"}));

        const HWND control = browser.m_hWnd;
        IDispatch* sink = site->GetEventSink();
        sink->AddRef();   // as a control that still holds its sink would
        EXPECT_TRUE(browser.DestroyWindow());
        EXPECT_EQ(browser.m_hWnd, nullptr);
        EXPECT_EQ(browser.GetControlUnknown(), nullptr);
        EXPECT_FALSE(::IsWindow(control));

        // Events that arrive after the control is gone are dropped.
        V_VT(&arg) = VT_BSTR;
        V_BSTR(&arg) = ::SysAllocString(L"late");
        EXPECT_EQ(sink->Invoke(DISPID_STATUSTEXTCHANGE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
                  S_OK);
        ::SysFreeString(V_BSTR(&arg));
        sink->Release();
        EXPECT_EQ(parent.statusTexts.size(), 3u);
    }
    ::OleUninitialize();
}
