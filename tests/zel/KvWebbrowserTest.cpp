// The browser host window: settings, the real WebBrowser control under Xvfb (creation,
// navigation with the user agent, cancel, error, tear-down) and the control's events as the
// control would send them, with fakes where a handler reads the document.
#include "BrowserTestSupport.h"
#include "RecordingOwner.h"
#include "XmlTestSupport.h"

#include "app/AppTestSupport.h"
#include "app/CKorvaZELApp.h"
#include "support/PrivateCurrentUser.h"
#include "zel/KvGlobal.h"
#include "zel/KvWebbrowser.h"
#include "support/ScopedSeam.h"

#include <algorithm>
#include <exdispid.h>
#include <urlmon.h>

using namespace kvbrowser;

namespace {

// Bit 0x4 is clear here, so a browser created with these flags opens the blank page before the
// first URL. Tests that want a single navigation pass 0x4 instead.
constexpr DWORD kLoginFlags = 0x00F00000;

// Gives each test OLE, a parent window, a recording owner and an app for settings. Tests of this
// fixture keep their browser as a local, so it is gone before TearDown destroys the parent. A
// derived fixture that holds one as a member has to destroy its window first.
class BrowserTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        // Hosting an ActiveX control needs OLE on this thread. S_FALSE, meaning it was initialized
        // already, also passes SUCCEEDED and also has to be balanced by the OleUninitialize in
        // TearDown.
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        RECT rect = {0, 0, 400, 300};
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW, rect, nullptr, 0));
    }
    void TearDown() override
    {
        // The parent takes its remaining child windows with it, so it has to go while OLE is still
        // running.
        parent.DestroyWindow();
        ::OleUninitialize();
        XmlTest::TearDown();
    }

    HRESULT CreateBrowser(CKvWebBrowser& browser, DWORD flags = kLoginFlags)
    {
        RECT rect = {2, 2, 380, 280};
        return browser.Create(&owner, parent.m_hWnd, &rect, L"title", flags);
    }
    // Settings of section "ie" from a configuration file of the test.
    void Configure(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // An entry {"show_messages", "1"} becomes the line "ie*show_messages=1" under the
        // overrides heading.
        std::string content = "[korvazel-overrides]\r\n";
        for (const auto& entry : entries)
            content += "ie*" + entry.first + "=" + entry.second + "\r\n";
        // Files add up over a test. A later call replaces the keys it names and leaves those of
        // earlier calls in force, which the emulation test relies on when its second file gives no
        // subkey. The unique name keeps a second file from overwriting the first.
        app.AddFile(folder.Write(kvtest::UniqueName(L"ie") + L".cfg", content).c_str(), TRUE);
    }

    CWnd parent;
    RecordingOwner owner;
    CKorvaZELApp app;
    kvtest::TempFolder folder;
};

// Two replacements for the step that creates the control. This one reports failure, the next
// reports success without creating anything, which leaves a host window with an empty control.
BOOL FailingControl(CWebBrowser2&, LPCWSTR, DWORD, const RECT&, CWnd*, int) { return FALSE; }
BOOL NoControl(CWebBrowser2&, LPCWSTR, DWORD, const RECT&, CWnd*, int) { return TRUE; }

struct CountedCalls
{
    int queries;
    int releases;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings

TEST_F(BrowserTest, DefaultsGiveTheLoginsFlagsAndMenus)
{
    CKvWebBrowser browser;
    // These are the three flags the next test clears by name: 0x20 OPENNEWWIN, 0x4000
    // ENABLE_FORMS_AUTOCOMPLETE and 0x04000000 ENABLE_REDIRECT_NOTIFICATION. The menu mask has one
    // bit for each menu kind, so 0x30 is bits 4 and 5, text selection and anchor.
    EXPECT_EQ(browser.GetHostUIFlags(), 0x04004020u);
    EXPECT_EQ(browser.GetContextMenuMask(), 0x30u);
}

TEST_F(BrowserTest, FlagListsNameRowsWithoutRegardToCaseAndIgnoreUnknownNames)
{
    struct Case { LPCWSTR list; DWORD flags; DWORD menus; };
    // Each list goes to both setters, and a name from the other table counts as unknown there.
    // Blanks around a separator and empty entries are skipped. In the first row NO3DBORDER 0x4 and
    // SCROLL_NO 0x8 make 0xC. In the fifth, the default menu is bit 0 and the unknown one bit 6,
    // which makes 0x41.
    const Case cases[] = {
        {L"no3dborder | Scroll_No", 0x0000000C, 0},
        {L"NOSUCHFLAG", 0, 0},
        {L"||DIALOG||", 0x00000001, 0},
        {L"ENABLE_ACTIVEX_INACTIVATE_MODE|ENABLE_FORMS_AUTOCOMPLETE", 0x20004000, 0},
        {L"CONTEXT_MENU_default|context_menu_UNKNOWN", 0, 0x41},
        {L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.list)));
        CKvWebBrowser browser;
        // FALSE clears the named rows. Naming all the defaults brings both values to 0, so what is
        // read after the next two calls comes from the list alone.
        browser.SetHostUIFlags(L"OPENNEWWIN|ENABLE_FORMS_AUTOCOMPLETE|ENABLE_REDIRECT_NOTIFICATION", FALSE);
        browser.SetContextMenuFlags(L"CONTEXT_MENU_ANCHOR|CONTEXT_MENU_TEXTSELECT", FALSE);
        EXPECT_EQ(browser.GetHostUIFlags(), 0u);
        EXPECT_EQ(browser.GetContextMenuMask(), 0u);
        browser.SetHostUIFlags(c.list, TRUE);
        browser.SetContextMenuFlags(c.list, TRUE);
        EXPECT_EQ(browser.GetHostUIFlags(), c.flags);
        EXPECT_EQ(browser.GetContextMenuMask(), c.menus);
    }
}

TEST_F(BrowserTest, SettingsOfSectionIeReplaceTheDefaults)
{
    // Both results hold the listed rows and none of the defaults: 0x4 and 0x8 give 0xC without the
    // bits of 0x04004020, and the image menu is bit 1, so 0x2.
    Configure({{"EnableUIFlags", "no3dborder | Scroll_No|NOSUCHFLAG"}, {"EnableCMFlags", "CONTEXT_MENU_IMAGE"}});
    CKvWebBrowser browser;
    EXPECT_EQ(browser.GetHostUIFlags(), 0x0000000Cu);
    EXPECT_EQ(browser.GetContextMenuMask(), 0x2u);
}

TEST_F(BrowserTest, NameTablesKeepTheirRowOrderAndEndWithAnEmptyRow)
{
    // Counts up to the first empty name. That row is the table's only end mark, so a table without
    // it would be read past its end.
    auto count = [](const CKvWebBrowser::NameTableEntry* table) {
        int rows = 0;
        while (table[rows].szName[0])
            ++rows;
        return rows;
    };
    EXPECT_EQ(count(CKvWebBrowser::GetContextMenuNameTable()), 7);
    EXPECT_EQ(count(CKvWebBrowser::GetHostUIFlagNameTable()), 29);
    const CKvWebBrowser::NameTableEntry* features = CKvWebBrowser::GetFeatureNameTable();
    ASSERT_EQ(count(features), 29);
    EXPECT_STREQ(features[26].szName, L"FEATURE_ENTRY_COUNT");
    // Row order is not value order: row 27 carries the value 19. A feature's value therefore
    // cannot serve as an index into this table.
    EXPECT_EQ(features[27].dwValue, 19u);
    EXPECT_STREQ(features[28].szName, L"FEATURE_SSLUX");
    EXPECT_EQ(CKvWebBrowser::GetHostUIFlagNameTable()[15].dwValue, 0x00010000u);
}

TEST_F(BrowserTest, FeatureFlagsSwitchProcessFeaturesAndATildeAnywhereDisables)
{
    CKvWebBrowser browser;
    // The unknown name at the end is skipped and does not undo the other two.
    // CoInternetIsFeatureEnabled answers S_OK for a feature that is on and S_FALSE for one that is
    // off.
    browser.SetFeatureFlags(L"FEATURE_XMLHTTP|~FEATURE_SECURITYBAND|NO_SUCH_FEATURE");
    EXPECT_EQ(::CoInternetIsFeatureEnabled(FEATURE_XMLHTTP, GET_FEATURE_FROM_PROCESS), S_OK);
    EXPECT_EQ(::CoInternetIsFeatureEnabled(FEATURE_SECURITYBAND, GET_FEATURE_FROM_PROCESS), S_FALSE);
    // Reverses both features, with the tilde inside the name this time. It has to be taken out
    // before the lookup, since no row is called FEATURE_~XMLHTTP. These switches belong to the
    // process, so they outlast the browser and the test.
    browser.SetFeatureFlags(L"FEATURE_~XMLHTTP | FEATURE_SECURITYBAND");
    EXPECT_EQ(::CoInternetIsFeatureEnabled(FEATURE_XMLHTTP, GET_FEATURE_FROM_PROCESS), S_FALSE);
    EXPECT_EQ(::CoInternetIsFeatureEnabled(FEATURE_SECURITYBAND, GET_FEATURE_FROM_PROCESS), S_OK);
}

TEST_F(BrowserTest, TheFeatureSettingIsAppliedAtConstruction)
{
    Configure({{"FeatureFlags", "FEATURE_BLOCK_INPUT_PROMPTS | ~FEATURE_SSLUX"}});
    ::CoInternetSetFeatureEnabled(FEATURE_BLOCK_INPUT_PROMPTS, SET_FEATURE_ON_PROCESS, FALSE);
    ::CoInternetSetFeatureEnabled(FEATURE_SSLUX, SET_FEATURE_ON_PROCESS, TRUE);
    // Both features were just set to the opposite of what the file asks for, so the checks below
    // can pass only if the constructor applied the setting.
    CKvWebBrowser browser;
    EXPECT_EQ(::CoInternetIsFeatureEnabled(FEATURE_BLOCK_INPUT_PROMPTS, GET_FEATURE_FROM_PROCESS), S_OK);
    EXPECT_EQ(::CoInternetIsFeatureEnabled(FEATURE_SSLUX, GET_FEATURE_FROM_PROCESS), S_FALSE);
}

TEST_F(BrowserTest, TheHostProgramsEmulationValueIsWrittenDeletedOrLeftAlone)
{
    PrivateCurrentUser user;
    // The test writes under HKEY_CURRENT_USER, so it stops here, before the first write, if the
    // redirection did not take hold.
    ASSERT_TRUE(user.Redirected());
    const std::wstring key = L"Software\\KvTest\\Emulation";
    // The emulation value is named after the running executable, which here is the test program
    // itself.
    const CString self = GetFileNameOfPath(GetExeFilePath(), TRUE);
    // RRF_RT_REG_DWORD makes the read fail for any other type, so a mode stored as text would not
    // count as written.
    auto read = [&](LPCWSTR name, DWORD& value) {
        DWORD size = sizeof(value);
        return ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS;
    };
    HKEY created = nullptr;
    ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, key.c_str(), &created), ERROR_SUCCESS);
    const DWORD other = 11000;
    ::RegSetValueExW(created, L"other.exe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&other), sizeof(other));
    ::RegCloseKey(created);

    // Building a browser is enough to write the value. The block ends its life at once, and no
    // window is created.
    Configure({{"emulation_mode", "9000"}, {"emulation_subkey", "Software\\KvTest\\Emulation"}});
    { CKvWebBrowser browser; }
    DWORD value = 0;
    ASSERT_TRUE(read(self, value));
    EXPECT_EQ(value, 9000u);

    // Mode 0 removes this program's value and keeps the key. The subkey still comes from the first
    // file.
    Configure({{"emulation_mode", "0"}});
    { CKvWebBrowser browser; }
    EXPECT_FALSE(read(self, value));
    ASSERT_TRUE(read(L"other.exe", value));   // another program's value stays
    EXPECT_EQ(value, other);

    Configure({{"emulation_mode", "8000"}, {"emulation_subkey", ""}});
    { CKvWebBrowser browser; }
    EXPECT_FALSE(read(self, value));
}

// ---------------------------------------------------------------------------------------------
// Creation, navigation and tear-down with the real control

TEST_F(BrowserTest, CreateRefusesMissingArgumentsAndAParentWithoutWindow)
{
    CKvWebBrowser browser;
    RECT rect = {0, 0, 10, 10};
    EXPECT_EQ(browser.Create(nullptr, parent.m_hWnd, &rect, L"t", 0), E_INVALIDARG);
    EXPECT_EQ(browser.Create(&owner, nullptr, &rect, L"t", 0), E_INVALIDARG);
    EXPECT_EQ(browser.Create(&owner, parent.m_hWnd, nullptr, L"t", 0), E_INVALIDARG);
    EXPECT_EQ(browser.Create(&owner, parent.m_hWnd, &rect, nullptr, 0), E_INVALIDARG);
    // The handle is not null, so it gets past the argument check and has to be refused because no
    // window belongs to it. That is why the answer is E_HANDLE and not E_INVALIDARG.
    EXPECT_EQ(browser.Create(&owner, reinterpret_cast<HWND>(0x7fe0), &rect, L"t", 0), E_HANDLE);
    EXPECT_EQ(browser.m_hWnd, nullptr);
    // A refused creation leaves no trace: there is no host window, and the owner has not heard of
    // an attempt.
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(BrowserTest, AControlThatCannotBeCreatedFailsTheCreation)
{
    // The replacement holds for this scope. It is declared before the browser, so the browser is
    // destroyed while it is still in place.
    const ScopedSeam noControl(CKvWebBrowser::SetControlCreator, FailingControl);
    CKvWebBrowser browser;
    EXPECT_EQ(CreateBrowser(browser), E_FAIL);
    // The host window exists before the control is tried, so a failure at that point has to take
    // the window down again.
    EXPECT_EQ(browser.m_hWnd, nullptr);
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), L"BrowserCreated"), 0);
    EXPECT_EQ(owner.refs, 1);   // the owner is not held
}

TEST_F(BrowserTest, CreationHostsTheControlAndTellsTheOwnerOnce)
{
    CKvWebBrowser browser;
    ASSERT_EQ(CreateBrowser(browser), S_OK);
    ASSERT_NE(browser.m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(browser.m_hWnd), parent.m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(browser.m_hWnd), -1);
    EXPECT_EQ(browser.GetStyle() & (WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP));
    CWebBrowser2& control = browser.GetBrowserControl();
    ASSERT_NE(control.m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(control.m_hWnd), browser.m_hWnd);
    EXPECT_EQ(owner.calls, std::vector<std::wstring>{L"BrowserCreated"});
    EXPECT_EQ(owner.createdWindow, browser.m_hWnd);
    EXPECT_TRUE(owner.createdBrowser);
    // The owner's event interface is asked for when there is something to tell and released right
    // after. One notification therefore means one query and one release.
    EXPECT_EQ(owner.queries, 1);
    EXPECT_EQ(owner.releases, 1);

    // The control follows the window's size.
    browser.SetWindowPos(nullptr, 0, 0, 200, 150, SWP_NOZORDER | SWP_NOMOVE);
    // GetWindowRect gives screen coordinates, so only differences are compared. The control fills
    // the host's client area, and since the host has no border that equals the full 200 by 150.
    RECT inner = {};
    control.GetWindowRect(&inner);
    EXPECT_EQ(inner.right - inner.left, 200);
    EXPECT_EQ(inner.bottom - inner.top, 150);

    // Destroying the window tells the owner once, takes the control's window down and gives back
    // the owner's reference. The count falls to the 1 it had before the browser was created.
    EXPECT_TRUE(browser.DestroyWindow());
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), L"BrowserDestroyed"), 1);
    EXPECT_EQ(control.m_hWnd, nullptr);
    EXPECT_EQ(owner.refs, 1);   // the owner's reference was given back
}

TEST_F(BrowserTest, NavigateOpensABlankPageThenTheUrlWithTheUserAgent)
{
    LocalHttpListener server;
    ASSERT_NE(server.Port(), 0);
    CKvWebBrowser browser;
    browser.SetUserAgent(L"KorvaTest/1.0 (browser)");
    ASSERT_EQ(CreateBrowser(browser), S_OK);
    EXPECT_EQ(browser.Navigate(L""), E_FAIL);
    const std::wstring url = server.Url(L"/login?step=1");
    ASSERT_EQ(browser.Navigate(url.c_str()), S_OK);
    // Navigate only starts the load and returns. The request leaves while messages are handled, so
    // the test has to pump until the listener has seen it.
    EXPECT_TRUE(PumpUntil([&] { return !server.Find("/login?step=1").empty(); }));
    const std::string request = server.Find("/login?step=1");
    EXPECT_NE(request.find("GET /login?step=1"), std::string::npos) << request;
    EXPECT_NE(request.find("User-Agent: KorvaTest/1.0 (browser)"), std::string::npos) << request;

    std::vector<std::wstring> navigations;
    // 15 is the length of "BeforeNavigate " with its blank, so what is left of each entry is the
    // URL alone.
    for (const std::wstring& call : owner.calls)
        if (call.rfind(L"BeforeNavigate ", 0) == 0)
            navigations.push_back(call.substr(15));
    // At least two, because further navigations may be reported. The assertion also protects the
    // two index reads below.
    ASSERT_GE(navigations.size(), 2u);
    EXPECT_EQ(navigations[0], L"about:blank");
    EXPECT_EQ(navigations[1], url);
}

TEST_F(BrowserTest, WithFlagFourTheBlankPageIsLeftOut)
{
    CKvWebBrowser browser;
    ASSERT_EQ(CreateBrowser(browser, 0x4), S_OK);
    // Cancelling everything keeps the test off the network. The BeforeNavigate call alone shows
    // which page comes first.
    owner.cancelNavigationTo = [](const std::wstring&) { return true; };
    ASSERT_EQ(browser.Navigate(L"http://127.0.0.1:1/only"), S_OK);
    // Creation has already left BrowserCreated in the list, so the wait ends when something else
    // has become the last entry.
    EXPECT_TRUE(PumpUntil([&] { return !owner.calls.empty() && owner.calls.back() != L"BrowserCreated"; }));
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), L"BeforeNavigate about:blank"), 0);
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), L"BeforeNavigate http://127.0.0.1:1/only"), 1);
}

TEST_F(BrowserTest, ANavigationTheOwnerCancelsNeverReachesTheServer)
{
    LocalHttpListener server;
    CKvWebBrowser browser;
    ASSERT_EQ(CreateBrowser(browser), S_OK);
    owner.cancelNavigationTo = [](const std::wstring& url) { return url.find(L"/cancelled") != std::wstring::npos; };
    ASSERT_EQ(browser.Navigate(server.Url(L"/cancelled").c_str()), S_OK);
    // The second page is what gives the last check its meaning. Once its request has arrived, the
    // first navigation has had its turn, so an absent /cancelled request was stopped and is not
    // merely late.
    ASSERT_EQ(browser.Navigate(server.Url(L"/allowed").c_str()), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !server.Find("/allowed").empty(); }));
    EXPECT_TRUE(server.Find("/cancelled").empty());
}

TEST_F(BrowserTest, ANavigationErrorIsLoggedAndTheOwnerIsNotTold)
{
    CKvWebBrowser browser;
    ASSERT_EQ(CreateBrowser(browser, 0x4), S_OK);
    // Nothing is expected to listen on port 1, so the connection is refused and the control
    // reports a navigation error. The query carries a token to show that the log masks its value
    // but keeps its name.
    ASSERT_EQ(browser.Navigate(L"http://127.0.0.1:1/refused?auth_token=secret"), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return LoggedContaining(L"CKvWebBrowser::OnNavigateError"); }));
    EXPECT_TRUE(LoggedContaining(L"url: http://127.0.0.1:1/refused?auth_token=******"));
    EXPECT_FALSE(LoggedContaining(L"secret"));
    for (const std::wstring& call : owner.calls)
        EXPECT_EQ(call.find(L"Error"), std::wstring::npos) << call;
}

TEST_F(BrowserTest, CopyBroadcastsTheHotkeyOnlyWhileTheControlExists)
{
    // Counts one particular hotkey message, so other traffic does not disturb the number. It has
    // to be a top-level window, because a broadcast does not reach child windows.
    struct CHotkeyWnd : CWnd
    {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_HOTKEY && wParam == 2 && lParam == 43)
                ++hotkeys;
            return CWnd::WindowProc(message, wParam, lParam);
        }
        int hotkeys = 0;
    } listener;
    RECT rect = {0, 0, 10, 10};
    ASSERT_TRUE(listener.CreateEx(0, nullptr, L"", WS_POPUP, rect, nullptr, 0));

    CKvWebBrowser without;
    {
        // Creation succeeds here although no control exists. WM_COPY still answers 1, so the
        // return value does not tell whether anything was broadcast; only the listener's count
        // does.
        const ScopedSeam noControl(CKvWebBrowser::SetControlCreator, NoControl);
        ASSERT_EQ(CreateBrowser(without), S_OK);
        EXPECT_EQ(without.SendMessage(WM_COPY), 1);
        EXPECT_EQ(listener.hotkeys, 0);
    }

    // The replacement ended with the block above, so this browser gets a real control.
    CKvWebBrowser with;
    ASSERT_EQ(CreateBrowser(with), S_OK);
    EXPECT_EQ(with.SendMessage(WM_COPY), 1);
    EXPECT_EQ(listener.hotkeys, 1);
    listener.DestroyWindow();
}

TEST_F(BrowserTest, TheIdentityAnswersTheDocumentHostInterfacesOnly)
{
    CKvWebBrowser browser;
    IDocHostUIHandler* handler = &browser;
    // Starting from a non-null value shows that a refused query clears the caller's pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(handler->QueryInterface(IID_IDocHostUIHandler, nullptr), E_NOINTERFACE);
    IOleCommandTarget* target = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)), S_OK);
    // The browser has several COM bases at different addresses, so the cast has to name the one
    // that was asked for. A pointer to the wrong base would call through the wrong method table.
    EXPECT_EQ(target, static_cast<IOleCommandTarget*>(&browser));
    IDocHostShowUI* show = nullptr;
    ASSERT_EQ(target->QueryInterface(kIidIDocHostShowUI, reinterpret_cast<void**>(&show)), S_OK);
    // The count starts at 1 and the two successful queries bring it to 3, so the releases answer
    // 2, 1 and 0. The object is a local variable: its life ends with the scope, not with the
    // count, and AddRef goes on from 0.
    EXPECT_EQ(show->Release(), 2u);
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(target->Release(), 0u);   // never deletes
    EXPECT_EQ(browser.AddRef(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Events as the control sends them

class BrowserEventTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_EQ(CreateBrowser(browser), S_OK);
        // Creation has already called the owner. Clearing the record and the counters lets the
        // tests compare whole lists and exact numbers.
        owner.calls.clear();
        owner.queries = owner.releases = 0;
        browser.SetControlCreator(nullptr);
        fake.document = &document;
    }
    void TearDown() override
    {
        // The browser is a member and lives on after TearDown, so its window has to be destroyed
        // here, while the parent and OLE still exist.
        browser.DestroyWindow();
        BrowserTest::TearDown();
    }
    // The handler has finished when this returns, so the tests check the owner's record at once
    // and need no message pump.
    HRESULT Fire(DISPID dispid, std::vector<VARIANT> args)
    {
        return FireEvent(browser.GetBrowserControl(), dispid, std::move(args));
    }
    void DocumentComplete(LPCWSTR url)
    {
        CComBSTR address(url);
        // The URL travels as a reference to this variant, as the control sends it. The variant and
        // the string it points to therefore have to live until Fire returns.
        VARIANT value = BstrArg(address);
        Fire(DISPID_DOCUMENTCOMPLETE, {DispatchArg(&fake), VariantRefArg(&value)});
    }

    CKvWebBrowser browser;
    FakeBrowser fake;
    FakeDocument document;
};

TEST_F(BrowserEventTest, DocumentCompleteTellsSecurityTitleAndCompletionAndSetsTheUIHandler)
{
    document.title = L"Sign in";
    DocumentComplete(L"HTTPS://127.0.0.1/page");
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"SecureChange 1", L"Title Sign in",
                                                      L"DocumentComplete HTTPS://127.0.0.1/page"}));
    // All three calls to the owner share one interface query.
    EXPECT_EQ(owner.queries, 1);
    EXPECT_EQ(owner.releases, 1);
    ASSERT_EQ(document.custom.handlers.size(), 1u);
    EXPECT_EQ(document.custom.handlers[0], static_cast<IDocHostUIHandler*>(&browser));

    owner.calls.clear();
    // An empty title is not passed on, so each of the next two completions makes two calls. Both
    // http and about:blank report 0 for security.
    document.title.clear();
    DocumentComplete(L"http://127.0.0.1/page");
    DocumentComplete(L"about:blank");
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"SecureChange 0", L"DocumentComplete http://127.0.0.1/page",
                                                      L"SecureChange 0", L"DocumentComplete about:blank"}));
}

TEST_F(BrowserEventTest, AnOwnerAnsweringFalseGetsTheNavigationCompletedRightAfter)
{
    owner.documentCompleteResult = S_FALSE;
    DocumentComplete(L"http://127.0.0.1/x");
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"SecureChange 0", L"DocumentComplete http://127.0.0.1/x",
                                                      L"NavigateComplete http://127.0.0.1/x"}));
    // The extra NavigateComplete asks for the interface anew, after the first one has been
    // released.
    EXPECT_EQ(owner.queries, 2);
    EXPECT_EQ(owner.releases, 2);
}

TEST_F(BrowserEventTest, ADocumentWithoutSourceOrNonTextUrlStillCompletes)
{
    VARIANT number = LongArg(5);
    // First there is no source object and a number in place of the URL, then no arguments at all.
    // Both still reach the owner as an insecure page that completed.
    Fire(DISPID_DOCUMENTCOMPLETE, {Arg(VT_EMPTY), VariantRefArg(&number)});
    Fire(DISPID_DOCUMENTCOMPLETE, {});
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"SecureChange 0", L"DocumentComplete (not a text)",
                                                      L"SecureChange 0", L"DocumentComplete (not a text)"}));
}

TEST_F(BrowserEventTest, WindowClosingFollowsTheOwnersAnswer)
{
    struct Case { HRESULT answer; VARIANT_BOOL before; VARIANT_BOOL after; };
    // S_OK sets cancel and S_FALSE clears it; both rows start from the opposite value, so the
    // write is visible. A failing answer leaves cancel as it was, which takes two rows to show,
    // one for each start value.
    const Case cases[] = {
        {S_OK, VARIANT_FALSE, VARIANT_TRUE},
        {S_FALSE, VARIANT_TRUE, VARIANT_FALSE},
        {E_FAIL, VARIANT_TRUE, VARIANT_TRUE},
        {E_FAIL, VARIANT_FALSE, VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        owner.windowClosingResult = c.answer;
        VARIANT_BOOL cancel = c.before;
        Fire(DISPID_WINDOWCLOSING, {BoolArg(VARIANT_FALSE), BoolRefArg(&cancel)});
        EXPECT_EQ(cancel, c.after) << std::hex << c.answer;
    }
    EXPECT_EQ(owner.calls.size(), 4u);

    // A child window's closing goes nowhere; a missing cancel pointer is never written.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    Fire(DISPID_WINDOWCLOSING, {BoolArg(VARIANT_TRUE), BoolRefArg(&cancel)});
    owner.windowClosingResult = S_OK;
    Fire(DISPID_WINDOWCLOSING, {BoolArg(VARIANT_FALSE), Arg(VT_EMPTY)});
    // Four calls come from the table and the fifth from the close without a cancel pointer. The
    // child window's close added none.
    EXPECT_EQ(owner.calls.size(), 5u);
    EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(BrowserEventTest, ANewWindowTakenOverMakesTheNextCloseGoBackAndTheOneAfterReachTheOwner)
{
    owner.takeNewWindows = true;
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0). The owner seeing VARIANT_FALSE on
    // entry therefore proves that the handler resets the value before asking.
    VARIANT_BOOL cancel = 5;
    CComBSTR context(L"http://127.0.0.1/a");
    CComBSTR url(L"http://127.0.0.1/popup");
    // This address is only compared, never used as an object. It has to come out unchanged,
    // because a window taken over gets no new browser object from the handler.
    IDispatch* newWindow = reinterpret_cast<IDispatch*>(0x1234);
    Fire(DISPID_NEWWINDOW3, {Arg(VT_EMPTY), BoolRefArg(&cancel), LongArg(0), BstrArg(context), BstrArg(url)});
    {
        VARIANT ref = Arg(VT_DISPATCH | VT_BYREF);
        V_DISPATCHREF(&ref) = &newWindow;
        // This event has no cancel pointer, so a takeover could not be reported back. The owner is
        // not asked, and the list below holds one NewWindow call, not two.
        Fire(DISPID_NEWWINDOW3, {ref, Arg(VT_EMPTY), LongArg(0), BstrArg(context), BstrArg(url)});
    }
    EXPECT_EQ(owner.cancelOnEntry, VARIANT_FALSE);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_EQ(newWindow, reinterpret_cast<IDispatch*>(0x1234));
    EXPECT_TRUE(browser.IsPopupInSameWindow());
    EXPECT_EQ(owner.calls, std::vector<std::wstring>{L"NewWindow http://127.0.0.1/a http://127.0.0.1/popup"});

    VARIANT_BOOL closing = VARIANT_FALSE;
    Fire(DISPID_WINDOWCLOSING, {BoolArg(VARIANT_FALSE), BoolRefArg(&closing)});
    // The first close after a takeover is cancelled without asking the owner, whose call count
    // stays at 1. It also clears the popup state, so the next close is an ordinary one.
    EXPECT_EQ(closing, VARIANT_TRUE);
    EXPECT_FALSE(browser.IsPopupInSameWindow());
    EXPECT_EQ(owner.calls.size(), 1u);

    owner.windowClosingResult = S_FALSE;
    Fire(DISPID_WINDOWCLOSING, {BoolArg(VARIANT_FALSE), BoolRefArg(&closing)});
    EXPECT_EQ(closing, VARIANT_FALSE);
    EXPECT_EQ(owner.calls.back(), L"WindowClosing");
}

TEST_F(BrowserEventTest, ANewWindowLeftToTheControlKeepsClosingWithTheOwner)
{
    // Starts as VARIANT_TRUE so that the VARIANT_FALSE below must have been written by the
    // handler. With no takeover the popup state stays off.
    VARIANT_BOOL cancel = VARIANT_TRUE;
    CComBSTR url(L"http://127.0.0.1/popup");
    Fire(DISPID_NEWWINDOW3, {Arg(VT_EMPTY), BoolRefArg(&cancel), LongArg(0), BstrArg(url), BstrArg(url)});
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_FALSE(browser.IsPopupInSameWindow());
}

TEST_F(BrowserEventTest, StatusProgressAndTheIgnoredEvents)
{
    CComBSTR text(L"Loading");
    Fire(DISPID_STATUSTEXTCHANGE, {BstrArg(text)});
    // A null status text is dropped. Together with the new-window and size events below, that
    // leaves two of the six events for the owner, and the interface is not even asked for in the
    // other four.
    Fire(DISPID_STATUSTEXTCHANGE, {BstrArg(nullptr)});
    Fire(DISPID_PROGRESSCHANGE, {LongArg(30), LongArg(100)});
    Fire(DISPID_NEWWINDOW2, {Arg(VT_EMPTY), Arg(VT_EMPTY)});
    Fire(DISPID_WINDOWSETWIDTH, {LongArg(10)});
    Fire(DISPID_WINDOWSETHEIGHT, {LongArg(10)});
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"StatusText Loading", L"Progress 30/100"}));
    EXPECT_EQ(owner.queries, 2);
    EXPECT_EQ(owner.releases, 2);
}

TEST_F(BrowserEventTest, BeforeNavigateAndNavigateCompletePassTheControlsArguments)
{
    CComBSTR address(L"http://127.0.0.1/form");
    VARIANT url = BstrArg(address);
    VARIANT empty = Arg(VT_EMPTY);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    owner.cancelNavigationTo = [](const std::wstring&) { return true; };
    // The empty variants stand for flags, target frame, post data and headers. The handler has to
    // accept them, since a plain navigation may carry none of these.
    Fire(DISPID_BEFORENAVIGATE2, {DispatchArg(&fake), VariantRefArg(&url), VariantRefArg(&empty),
                                  VariantRefArg(&empty), VariantRefArg(&empty), VariantRefArg(&empty),
                                  BoolRefArg(&cancel)});
    // The owner's answer goes back through the by-reference argument, which is what the control
    // reads to stop the navigation.
    EXPECT_EQ(cancel, VARIANT_TRUE);
    Fire(DISPID_NAVIGATECOMPLETE2, {DispatchArg(&fake), VariantRefArg(&url)});
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"BeforeNavigate http://127.0.0.1/form",
                                                      L"NavigateComplete http://127.0.0.1/form"}));
}

TEST_F(BrowserEventTest, ClientToHostWindowGivesTheClientSize)
{
    browser.SetWindowPos(nullptr, 0, 0, 321, 123, SWP_NOZORDER | SWP_NOMOVE);
    long width = 0;
    long height = 0;
    Fire(DISPID_CLIENTTOHOSTWINDOW, {LongRefArg(&width), LongRefArg(&height)});
    EXPECT_EQ(width, 321);
    EXPECT_EQ(height, 123);
    width = 7;
    // Width and height are written together or not at all. With no place for the height, the width
    // keeps its 7.
    Fire(DISPID_CLIENTTOHOSTWINDOW, {LongRefArg(&width), Arg(VT_EMPTY)});
    EXPECT_EQ(width, 7);
}

TEST_F(BrowserEventTest, NavigateErrorLogsTheDecodedUrlAndTheStatusInBothForms)
{
    CComBSTR address(L"http://127.0.0.1/a%20b");
    CComBSTR frame(L"main");
    VARIANT url = BstrArg(address);
    VARIANT target = BstrArg(frame);
    VARIANT status = LongArg(404);
    VARIANT_BOOL cancel = VARIANT_TRUE;
    // The URL is logged decoded, so %20 shows as a blank. The status appears in decimal and hex:
    // 404 is 256 + 144 + 4, hence 0x194.
    Fire(DISPID_NAVIGATEERROR, {DispatchArg(&fake), VariantRefArg(&url), VariantRefArg(&target),
                                VariantRefArg(&status), BoolRefArg(&cancel)});
    // The log writes the message line by line.
    std::vector<std::wstring> lines;
    for (const RecordingOutput::Line& line : out.lines)
        lines.push_back(line.text);
    const std::vector<std::wstring> expected = {L"\tCKvWebBrowser::OnNavigateError", L"\t\t url: http://127.0.0.1/a b",
                                                L"\t\t target frame: main", L"\t\t status: 404(0x00000194)",
                                                L"\t\t cancel: true"};
    // The five lines have to follow each other directly and in this order. Other log lines may
    // stand before or after them.
    auto first = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
    EXPECT_NE(first, lines.end()) << testing::PrintToString(lines);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(BrowserEventTest, AnOwnerWithoutTheInterfaceIsToldNothing)
{
    // When the interface query fails there is nobody to ask, so the events end quietly and cancel
    // keeps its value.
    owner.answersEvents = false;
    document.title = L"t";
    DocumentComplete(L"https://127.0.0.1/");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    Fire(DISPID_WINDOWCLOSING, {BoolArg(VARIANT_FALSE), BoolRefArg(&cancel)});
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(BrowserEventTest, AnythingTheOwnerThrowsIsSwallowedAndTheInterfaceReleased)
{
    // One kind for each way an exception can reach the handlers. An exception leaving an event
    // handler would run into the control's own code, so each has to end inside the browser.
    const RecordingOwner::Throw kinds[] = {RecordingOwner::Throw::KvException,
                                           RecordingOwner::Throw::LibraryException, RecordingOwner::Throw::Other};
    for (RecordingOwner::Throw kind : kinds) {
        owner.throwing = kind;
        owner.queries = owner.releases = 0;
        DocumentComplete(L"http://127.0.0.1/");
        CComBSTR text(L"x");
        Fire(DISPID_STATUSTEXTCHANGE, {BstrArg(text)});
        VARIANT_BOOL cancel = VARIANT_FALSE;
        Fire(DISPID_NEWWINDOW3, {Arg(VT_EMPTY), BoolRefArg(&cancel), LongArg(0), BstrArg(text), BstrArg(text)});
        // Three events give three queries. Equal releases show that the interface is given back on
        // the throwing path too.
        EXPECT_EQ(owner.queries, 3);
        EXPECT_EQ(owner.releases, 3);
    }
    // The count starts at 1 before anyone holds the owner, and the two references make it 3. A
    // release left out on a throwing path would raise it.
    EXPECT_EQ(owner.refs, 3);   // the browser's and its filter part's references, nothing leaked
    EXPECT_TRUE(LoggedContaining(L"CKvWebBrowser::OnDocumentComplete: an exception of the owner was dropped"));
}

// ---------------------------------------------------------------------------------------------
// Document host and command target

TEST_F(BrowserTest, ContextMenusFollowTheKindMask)
{
    CKvWebBrowser browser;
    struct Case { DWORD kind; HRESULT answer; };
    // S_FALSE lets the browser show its menu and S_OK suppresses it. The default mask 0x30 allows
    // kinds 4 and 5. Kinds 36 and 37 lie 32 above these and get the same answer.
    const Case cases[] = {{5, S_FALSE}, {4, S_FALSE}, {1, S_OK}, {0, S_OK}, {6, S_OK}, {37, S_FALSE}, {36, S_FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(browser.ShowContextMenu(c.kind, nullptr, nullptr, nullptr), c.answer) << c.kind;
}

TEST_F(BrowserTest, HostInfoCarriesTheFlagsAndLeavesTheStyleSheetAlone)
{
    CKvWebBrowser browser;
    EXPECT_EQ(browser.GetHostInfo(nullptr), E_POINTER);
    DOCHOSTUIINFO info = {};
    wchar_t css[] = L"body{}";
    // The style sheet pointer and the double-click value start with recognizable contents. The
    // first has to survive the call, the second has to be replaced by the default.
    info.pchHostCss = css;
    info.dwDoubleClick = 7;
    ASSERT_EQ(browser.GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
    EXPECT_EQ(info.dwFlags, 0x04004020u);
    EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
    EXPECT_EQ(info.pchHostCss, css);
}

TEST_F(BrowserTest, CtrlNIsSwallowedAndOtherKeysPassToTheBrowser)
{
    CKvWebBrowser browser;
    BYTE keys[256] = {};
    ASSERT_TRUE(::GetKeyboardState(keys));
    // The keyboard state belongs to the thread and would carry over into later tests, so the
    // original is kept and put back at the end.
    BYTE saved[256];
    std::copy(std::begin(keys), std::end(keys), saved);
    auto press = [&](bool control) {
        // The high bit, 0x80, marks a key as held down.
        keys[VK_CONTROL] = control ? 0x80 : 0;
        ::SetKeyboardState(keys);
    };
    MSG key = {nullptr, WM_KEYDOWN, 'N', 0, 0, {}};
    press(true);
    // S_OK tells the browser that the key has been dealt with, so Ctrl+N does not open a window of
    // its own. S_FALSE hands the key on, as for the same letter without Ctrl.
    EXPECT_EQ(browser.TranslateAccelerator(&key, nullptr, 0), S_OK);
    key.wParam = VK_BACK;
    EXPECT_EQ(browser.TranslateAccelerator(&key, nullptr, 0), S_FALSE);
    press(false);
    key.wParam = 'N';
    EXPECT_EQ(browser.TranslateAccelerator(&key, nullptr, 0), S_FALSE);
    key.message = WM_KEYUP;
    EXPECT_EQ(browser.TranslateAccelerator(&key, nullptr, 0), S_FALSE);
    EXPECT_EQ(browser.TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
    ::SetKeyboardState(saved);
}

TEST_F(BrowserTest, ScriptErrorsAndMessageBoxesFollowTheSettingsAtEachCall)
{
    CKvWebBrowser browser;
    ASSERT_EQ(CreateBrowser(browser), S_OK);
    const GUID anyGroup = {0x12345678, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}};
    VARIANT out = Arg(VT_EMPTY);
    // For a script error the answer S_OK means no dialog, and the boolean says whether scripts go
    // on running. The command group is not looked at: the tests pass an arbitrary one and none,
    // and both work.
    EXPECT_EQ(browser.Exec(&anyGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
    EXPECT_EQ(V_VT(&out), VT_BOOL);
    EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);
    EXPECT_EQ(browser.Exec(nullptr, OLECMDID_SHOWMESSAGE, 0, nullptr, &out), S_OK);
    EXPECT_EQ(V_BOOL(&out), VARIANT_FALSE);

    // The browser exists already, so this shows that the settings are read at each call and not
    // kept from creation.
    Configure({{"running_scripts", "0"}, {"show_messages", "1"}});
    EXPECT_EQ(browser.Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
    EXPECT_EQ(V_BOOL(&out), VARIANT_FALSE);
    // OLECMDERR_E_NOTSUPPORTED leaves the command to the browser, which then shows its message
    // box. The out value is filled in all the same.
    EXPECT_EQ(browser.Exec(&anyGroup, OLECMDID_SHOWMESSAGE, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);

    Configure({{"show_script_error", "1"}});
    // An integer 9 that no answer would produce shows whether the variant was touched. It survives
    // both the script error left to the browser and a command the host does not handle.
    V_VT(&out) = VT_I4;
    V_I4(&out) = 9;
    EXPECT_EQ(browser.Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(browser.Exec(nullptr, OLECMDID_PRINT, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(V_VT(&out), VT_I4);   // untouched
    EXPECT_EQ(browser.QueryStatus(nullptr, 0, nullptr, nullptr), S_OK);
}

TEST_F(BrowserTest, MessageBoxesShowByDefaultWhenTheCreationFlagSaysSo)
{
    CKvWebBrowser browser;
    // No show_messages setting is given here, so the creation flag decides. Without the flag the
    // previous test got S_OK and VARIANT_FALSE for the same command.
    ASSERT_EQ(CreateBrowser(browser, CKvWebBrowser::kFlagShowMessages), S_OK);
    VARIANT out = Arg(VT_EMPTY);
    EXPECT_EQ(browser.Exec(nullptr, OLECMDID_SHOWMESSAGE, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);
}

TEST_F(BrowserTest, TheBrowsersOwnHelpMessagesAndExternalObjectAreUsed)
{
    CKvWebBrowser browser;
    LRESULT result = 0;
    // E_NOTIMPL tells the browser to carry on by itself, so its own message and help handling
    // stays in effect.
    EXPECT_EQ(browser.ShowMessage(nullptr, nullptr, nullptr, 0, nullptr, 0, &result), E_NOTIMPL);
    EXPECT_EQ(browser.ShowHelp(nullptr, nullptr, 0, 0, POINT{}, nullptr), E_NOTIMPL);
    // The made-up address is there to be overwritten. Even when it declines, the method has to
    // clear the out pointer, or the caller could take the old value for an object.
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(browser.GetExternal(&external), E_NOTIMPL);
    EXPECT_EQ(external, nullptr);
    IDataObject* data = reinterpret_cast<IDataObject*>(1);
    EXPECT_EQ(browser.FilterDataObject(nullptr, &data), E_NOTIMPL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(browser.ShowUI(0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}
