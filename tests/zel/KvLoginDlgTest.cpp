// The login dialog: construction and options, the close list, the ways it ends with their
// results, its layout, the URL cache passes, what it does on each notification, and the
// hidden priming of https hosts. Dialogs run for real under Xvfb, each with a guard timer.
#include "BrowserTestSupport.h"
#include "XmlTestSupport.h"

#include "app/AppTestSupport.h"
#include "app/ScopedResourceLibrary.h"
#include "zel/KvGlobal.h"
#include "res/resource.h"
#include "zel/KvHttpFile.h"
#include "zel/KvLoginDlg.h"
#include "support/ScopedSeam.h"

#include <exdispid.h>
#include <wininet.h>

using namespace kvbrowser;

namespace {

// Every test of this program primes https hosts through a runner that only counts, unless it
// asks for the real dialog: a real priming lasts until its page completes or its bound. Login
// dialogs only count their clearings of the URL cache, which test programs running beside
// this one share, unless a test asks for the real clearing.
int g_primings = 0;
// Plain globals, because the seams take free functions. A test that reads a counter relies on it
// having been set to 0 first: the fixture does so for the primings, the cache test for the
// clearings.
int g_cacheClearings = 0;
void CountPriming(const CString&) { ++g_primings; }
void CountCacheClearing() { ++g_cacheClearings; }

// GoogleTest owns the registered object and runs it around the whole program: SetUp before the
// first test, TearDown after the last. The registration below happens during static
// initialisation, before main starts.
class QuietPrimingAndCache : public ::testing::Environment
{
public:
    void SetUp() override
    {
        CKvLoginDlg::SetPrimingRunner(CountPriming);
        CKvLoginDlg::SetCacheClearer(CountCacheClearing);
    }
    void TearDown() override
    {
        // Null selects the real function again. The tests that want real priming or clearing use
        // the same null through a ScopedSeam.
        CKvLoginDlg::SetPrimingRunner(nullptr);
        CKvLoginDlg::SetCacheClearer(nullptr);
    }
};
::testing::Environment* const g_quiet = ::testing::AddGlobalTestEnvironment(new QuietPrimingAndCache);

constexpr SIZE kLoginSize = {800, 600};
// Has to differ from the results that the tests expect, such as IDCLOSE, 77 and 1188, so that a
// run ended by the guard fails its comparison.
constexpr UINT_PTR kGuardTimer = 4242;

// Has the signature of a control creator and reports failure without touching its arguments.
// Installed through the seam, it gives a dialog that has a window but no browser.
BOOL FailingControl(CWebBrowser2&, LPCWSTR, DWORD, const RECT&, CWnd*, int) { return FALSE; }

// A dialog that, once running, does what the test planned; a guard timer ends a run that hangs
// with its own id as the result.
class CPlannedLoginDlg : public CKvLoginDlg
{
public:
    using CKvLoginDlg::CKvLoginDlg;
    std::function<void(CPlannedLoginDlg&)> onRunning;

protected:
    BOOL OnInitDialog() override
    {
        // The base comes first, so that the plan finds the child controls and the browser window
        // in place.
        const BOOL result = CKvLoginDlg::OnInitDialog();
        SetTimer(kGuardTimer, kvtest::kStepWaitMs);
        // Calling an empty std::function would throw, so a test may leave the plan out.
        if (onRunning)
            onRunning(*this);
        return result;
    }
};

class LoginDlgTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        ASSERT_TRUE(resources.Loaded());
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        // The counter is global and keeps its value from one test to the next, so it starts from 0
        // here.
        g_primings = 0;
    }
    // Runs in the reverse order of SetUp. The dialogs and COM pointers of a test are locals of its
    // body and are gone before OLE is shut down.
    void TearDown() override
    {
        ::OleUninitialize();
        XmlTest::TearDown();
    }
    // A dialog without window for the notification tests.
    static CKvLoginDlg* NewDialog(LPCWSTR url = L"http://127.0.0.1:1/start", BOOL autoClose = FALSE)
    {
        // The caller owns the result, and the tests put it straight into a unique_ptr. No window
        // exists yet, so the notifications can be called directly without a message loop.
        return new CKvLoginDlg(nullptr, url, kLoginSize, L"Title", TRUE, FALSE, autoClose);
    }
    // Passes its arguments in the order of the browser's BeforeNavigate2 event: address, flags,
    // target frame, post data, headers, cancel. Missing post data goes in as an empty variant and
    // not as null, while cancel may be null.
    static HRESULT BeforeNavigate(CKvLoginDlg& dialog, LPCWSTR url, VARIANT_BOOL* cancel, VARIANT* postData = nullptr)
    {
        CComBSTR address(url);
        VARIANT value = BstrArg(address);
        VARIANT empty = Arg(VT_EMPTY);
        return dialog.NotifyBeforeNavigate(&value, &empty, &empty, postData ? postData : &empty, &empty, cancel);
    }
    static void DocumentComplete(CKvLoginDlg& dialog, LPCWSTR url)
    {
        CComBSTR address(url);
        VARIANT value = BstrArg(address);
        dialog.NotifyDocumentComplete(&value);
    }

    // As a member it is loaded before SetUp checks it, and it stays until after TearDown, so it
    // outlasts the dialogs of the test.
    ScopedResourceLibrary resources{L"korvazel_res-EN.dll"};
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, close list and completion

TEST_F(LoginDlgTest, ConstructionSetsTheCloseListTheStyleWordAndTheFilterLists)
{
    CKvLoginDlg resizable(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, TRUE, TRUE);
    EXPECT_EQ(resizable.GetCloseList(), CString(L"korva://close"));
    // The word is made of WS_POPUP, WS_CAPTION, WS_SYSMENU and WS_THICKFRAME. The dialog further
    // down, built with the fifth argument FALSE, lacks the 0x00040000 of WS_THICKFRAME and so
    // cannot be resized by its border.
    EXPECT_EQ(resizable.GetStyleWord(), 0x80CC0000u);
    EXPECT_TRUE(resizable.IsMimeFilterOn());
    EXPECT_EQ(resizable.GetProtocols(), CString(L"http;https"));
    CStringArray types;
    // The list is split at commas alone, because entries such as the one at index 3 contain a
    // semicolon and a space of their own.
    SplitString(types, resizable.GetMimeTypes(), FALSE, L",");
    ASSERT_EQ(types.GetSize(), 36);
    EXPECT_EQ(types[0], CString(L"text/xml"));
    EXPECT_EQ(types[3], CString(L"text/xml; charset=utf-8"));
    EXPECT_EQ(types[35], CString(L"application/podcast+xml"));

    // Null is accepted for both address and title, and with the sixth argument FALSE the filter
    // lists stay empty.
    CKvLoginDlg fixed(nullptr, nullptr, kLoginSize, nullptr, FALSE, FALSE, TRUE);
    EXPECT_EQ(fixed.GetStyleWord(), 0x80C80000u);
    EXPECT_FALSE(fixed.IsMimeFilterOn());
    EXPECT_TRUE(fixed.GetStartUrl().IsEmpty());
    EXPECT_TRUE(fixed.GetMimeTypes().IsEmpty());
}

TEST_F(LoginDlgTest, SetMimeFilterChangesOnlyWhatItIsGiven)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog(L"x", TRUE));
    // Two empty arguments switch the filter off. In the later calls an empty argument leaves the
    // earlier value: text/xml survives the call that sets just the protocols.
    dialog->SetMimeFilter(L"", L"");
    EXPECT_FALSE(dialog->IsMimeFilterOn());
    dialog->SetMimeFilter(L"text/xml", L"");
    EXPECT_TRUE(dialog->IsMimeFilterOn());
    EXPECT_EQ(dialog->GetMimeTypes(), CString(L"text/xml"));
    EXPECT_TRUE(dialog->GetProtocols().IsEmpty());
    dialog->SetMimeFilter(L"", L"https");
    EXPECT_EQ(dialog->GetMimeTypes(), CString(L"text/xml"));
    EXPECT_EQ(dialog->GetProtocols(), CString(L"https"));
}

TEST_F(LoginDlgTest, TheCloseListMatchesItsEntriesAnywhereWithoutRegardToCase)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog(L"x", TRUE));
    struct Case { LPCWSTR url; BOOL close; };
    // An entry matches as a substring of the address, which is why the second row closes although
    // the text sits in its query. A missing slash or last letter is enough to miss.
    const Case cases[] = {
        {L"KORVA://CLOSE?frob=1", TRUE},
        {L"https://127.0.0.1/done?next=korva://close", TRUE},
        {L"korva:/close", FALSE},
        {L"korva://clos", FALSE},
        {L"", FALSE},
        {L"http://127.0.0.1/other", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog->IsCloseUrl(c.url), c.close) << testing::PrintToString(std::wstring(c.url));

    // The blanks show that an entry is stored as given but trimmed for the comparison: the list
    // keeps them, yet the address below matches without them.
    dialog->AddCloseUrl(L"  /Services/Auth/Done ");
    dialog->AddCloseUrl(L"");
    // Entries are joined by line feeds. The second one ends the text because the empty entry was
    // appended behind it.
    EXPECT_EQ(dialog->GetCloseList(), CString(L"korva://close\n  /Services/Auth/Done \n"));
    EXPECT_TRUE(dialog->IsCloseUrl(L"http://127.0.0.1/services/auth/done?x"));
    EXPECT_FALSE(dialog->IsCloseUrl(L"http://127.0.0.1/services/auth/"));   // an empty entry matches nothing
}

TEST_F(LoginDlgTest, CheckFinishedInBothModes)
{
    std::unique_ptr<CKvLoginDlg> login(NewDialog(L"x", FALSE));
    EXPECT_FALSE(login->CheckFinished(L"http://127.0.0.1/page"));
    // A dialog without auto close finishes on the close list alone, and the answer is remembered
    // for IsFinished.
    EXPECT_TRUE(login->CheckFinished(L"korva://close"));
    EXPECT_TRUE(login->IsFinished());
    EXPECT_FALSE(login->IsAutoCloseUrl(L"http://127.0.0.1/page"));

    std::unique_ptr<CKvLoginDlg> priming(NewDialog(L"x", TRUE));
    EXPECT_FALSE(priming->CheckFinished(L"http://127.0.0.1/page"));   // the current URL is still empty
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // The navigation fills in the current URL. From then on an auto-closing dialog is finished by
    // whatever page completes, even about:blank, whereas the same question before it was answered
    // with FALSE.
    BeforeNavigate(*priming, L"https://127.0.0.1/", &cancel);
    EXPECT_TRUE(priming->CheckFinished(L"about:blank"));
    // In this mode a non-empty text is enough, so y passes and the empty one does not.
    EXPECT_TRUE(priming->IsAutoCloseUrl(L"y"));
    EXPECT_FALSE(priming->IsAutoCloseUrl(L""));
}

TEST_F(LoginDlgTest, AnEmptyTitleBecomesTheHostProgramsProductName)
{
    CKvLoginDlg dialog(nullptr, L"x", kLoginSize, L"", TRUE, FALSE, TRUE);
    EXPECT_EQ(dialog.GetTitle(), GetProductName(GetExeFilePath()));
    EXPECT_FALSE(dialog.GetTitle().IsEmpty());   // the test program carries a version resource
}

// ---------------------------------------------------------------------------------------------
// The URL cache

namespace {

// Follows WinINet's three steps: the first call reserves a file name for the address, the file is
// then written, and the commit makes the entry visible. False from a step means that the test has
// nothing to look for.
bool PutCacheEntry(const std::wstring& url)
{
    wchar_t file[MAX_PATH] = {};
    if (!::CreateUrlCacheEntryW(url.c_str(), 0, L"htm", file, 0))
        return false;
    HANDLE handle = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    ::WriteFile(handle, "<html/>", 7, &written, nullptr);
    ::CloseHandle(handle);
    FILETIME never = {};
    return ::CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, L"htm", nullptr) !=
           FALSE;
}

// Asks for the entry without a buffer. An existing entry cannot fit into 0 bytes and reports
// ERROR_INSUFFICIENT_BUFFER, while a missing one reports another error.
bool InCache(const std::wstring& url)
{
    DWORD size = 0;
    ::GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
    // Has to follow the query directly, as another API call in between could overwrite the last
    // error.
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

} // namespace

TEST_F(LoginDlgTest, ADialogWithoutAutoCloseClearsTheUrlCacheAndAnAutoClosingOneLeavesIt)
{
    // The cache outlives the program, so unique names keep entries of earlier or parallel runs
    // from being mistaken for these.
    const std::wstring first = L"http://127.0.0.1:9/kvlogin/" + kvtest::UniqueName(L"a");
    const std::wstring second = L"http://127.0.0.1:9/kvlogin/" + kvtest::UniqueName(L"b");
    ASSERT_TRUE(PutCacheEntry(first));
    ASSERT_TRUE(PutCacheEntry(second));
    ASSERT_TRUE(InCache(first));

    // The braces below end each dialog at once, so the count covers its construction as well as
    // its destruction. No window is needed for the clearing.
    g_cacheClearings = 0;
    { CKvLoginDlg priming(nullptr, L"https://127.0.0.1", {240, 240}, nullptr, TRUE, FALSE, TRUE); }
    EXPECT_EQ(g_cacheClearings, 0);
    { CKvLoginDlg login(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, TRUE, FALSE); }
    EXPECT_EQ(g_cacheClearings, 1);

    {
        const ScopedSeam realClearing(CKvLoginDlg::SetCacheClearer, nullptr);
        { CKvLoginDlg priming(nullptr, L"https://127.0.0.1", {240, 240}, nullptr, TRUE, FALSE, TRUE); }
        // Checked before the login dialog is made, which separates the two kinds: the auto-closing
        // one has come and gone, and both entries are still there.
        EXPECT_TRUE(InCache(first));
        EXPECT_TRUE(InCache(second));
        { CKvLoginDlg login(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, TRUE, FALSE); }
    }
    EXPECT_FALSE(InCache(first));
    EXPECT_FALSE(InCache(second));
    CKvLoginDlg::ClearUrlCache();   // an empty cache is no failure
}

// ---------------------------------------------------------------------------------------------
// Running for real

TEST_F(LoginDlgTest, ABrowserThatCannotBeCreatedEndsTheDialogWithMinusOne)
{
    const ScopedSeam noControl(CKvWebBrowser::SetControlCreator, FailingControl);
    CPlannedLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, TRUE, TRUE);
    // The time is measured to show that the failure itself ended the run. Waiting for the guard
    // timer would take longer and would give another result.
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_LT(::GetTickCount64() - start, kvtest::kAtOnceMs);
    EXPECT_TRUE(dialog.GetCurrentUrl().IsEmpty());          // nothing was navigated
    EXPECT_FALSE(dialog.GetBrowserWindow().IsRegistered());  // and no filter registered
}

TEST_F(LoginDlgTest, AModalRunnerTakesTheRunWithoutAWindow)
{
    // Static, so that the lambda can reach it without a capture.
    static CKvLoginDlg* seen = nullptr;
    CKvLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, TRUE, FALSE);
    {
        // The runner replaces the modal loop, and its return value becomes the result of DoModal.
        // The XML answer inside marks the dialog as ended, yet IDCLOSE comes back and not
        // ID_LOGIN_FINISHED.
        const ScopedSeam runner(CKvLoginDlg::SetModalRunner, [](CKvLoginDlg& running) -> INT_PTR {
            seen = &running;
            running.NotifyXMLDocument(L"u", nullptr);   // as a captured answer would
            return IDCLOSE;
        });
        EXPECT_EQ(dialog.DoModal(), IDCLOSE);
    }
    EXPECT_EQ(seen, &dialog);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(LoginDlgTest, TheWindowGetsItsStyleTitleSizeAndTheLayoutTable)
{
    CKvLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"Sign in here", TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    EXPECT_FALSE(dialog.IsEnded());
    // The high word holds the general window styles. WS_CLIPSIBLINGS is masked out because Windows
    // adds it to popup windows by itself, and a visible window would fail here through its
    // WS_VISIBLE bit.
    EXPECT_EQ(dialog.GetStyle() & 0xFFFF0000u & ~WS_CLIPSIBLINGS, 0x80CC0000u);
    EXPECT_EQ(dialog.GetWindowText(), CString(L"Sign in here"));
    RECT window = {};
    dialog.GetWindowRect(&window);
    EXPECT_EQ(window.right - window.left, 800);
    EXPECT_EQ(window.bottom - window.top, 600);

    // Reads the position in the parent's coordinates, as the layout sets it, where GetWindowRect
    // would give screen coordinates. The length has to be filled in, or the call fails.
    auto placed = [&](HWND control) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof(placement);
        ::GetWindowPlacement(control, &placement);
        const RECT& r = placement.rcNormalPosition;
        return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    // The message is sent without resizing the window, so the numbers do not depend on the
    // thickness of the borders. In a client area of 790 by 570 the browser ends 10 before the
    // right edge and 35 above the bottom, that is at 780 and 535.
    dialog.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(790, 570));
    EXPECT_EQ(placed(::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_BROWSER_FRAME)), (std::vector<LONG>{2, 2, 780, 535}));
    ASSERT_NE(dialog.GetBrowserWindow().m_hWnd, nullptr);
    // The browser window covers exactly the frame control, which serves as its placeholder in the
    // template.
    EXPECT_EQ(placed(dialog.GetBrowserWindow().m_hWnd), (std::vector<LONG>{2, 2, 780, 535}));
    EXPECT_EQ(placed(::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_STATUS)), (std::vector<LONG>{2, 537, 792, 565}));
    EXPECT_EQ(placed(::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_SECURE_MARK)), (std::vector<LONG>{8, 541, 23, 561}));
    const std::vector<LONG> check = placed(::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_CHECK));
    EXPECT_EQ(check[0], 8);
    EXPECT_EQ(check[1], 541);
    const std::vector<LONG> close = placed(::GetDlgItem(dialog.m_hWnd, IDCLOSE));
    EXPECT_EQ(close[2], 780);
    EXPECT_EQ(close[1], 539);

    // Hidden controls stay hidden; the icon follows the secure flag.
    auto visible = [&](int id) { return (::GetWindowLongPtrW(::GetDlgItem(dialog.m_hWnd, id), GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_FALSE(visible(IDC_LOGIN_CHECK));
    EXPECT_FALSE(visible(IDCLOSE));
    EXPECT_TRUE(visible(IDC_LOGIN_STATUS));
    EXPECT_FALSE(visible(IDC_LOGIN_SECURE_MARK));
    dialog.NotifySecureChange(TRUE);
    EXPECT_TRUE(visible(IDC_LOGIN_SECURE_MARK));
    // A new layout pass must leave the mark as the secure flag set it and not show or hide it by
    // itself.
    dialog.SendMessage(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_TRUE(visible(IDC_LOGIN_SECURE_MARK));
    dialog.NotifySecureChange(FALSE);
    EXPECT_FALSE(visible(IDC_LOGIN_SECURE_MARK));
    EXPECT_NE(::SendMessageW(::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_SECURE_MARK), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    dialog.DestroyWindow();
}

TEST_F(LoginDlgTest, TheModalRunEndsInEachWayWithItsResult)
{
    struct Case { const char* name; std::function<void(CPlannedLoginDlg&)> act; INT_PTR result; };
    // The plans run inside OnInitDialog. Posted messages are handled later by the modal loop,
    // while the direct notifications end the dialog before that loop has begun, and both ways have
    // to deliver their result.
    const Case cases[] = {
        {"escape", [](CPlannedLoginDlg& d) { d.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"close", [](CPlannedLoginDlg& d) { d.PostMessage(WM_CLOSE); }, IDCLOSE},
        {"close button", [](CPlannedLoginDlg& d) { d.PostMessage(WM_COMMAND, MAKEWPARAM(IDCLOSE, BN_CLICKED)); }, IDCLOSE},
        {"page closes its window", [](CPlannedLoginDlg& d) { d.NotifyWindowClosing(); }, CKvLoginDlg::ID_LOGIN_FINISHED},
        {"xml answer", [](CPlannedLoginDlg& d) { d.NotifyXMLDocument(L"u", nullptr); }, CKvLoginDlg::ID_LOGIN_FINISHED},
        {"delayed close", [](CPlannedLoginDlg& d) { d.PostMessage(CKvLoginDlg::WM_LOGIN_DELAYED_CLOSE, 1188, 30); }, 1188},
        {"other timer", [](CPlannedLoginDlg& d) { d.PostMessage(CKvLoginDlg::WM_LOGIN_DELAYED_CLOSE, 77, 30); }, 77},
        {"browser gone", [](CPlannedLoginDlg& d) { d.GetBrowserWindow().DestroyWindow(); }, CKvLoginDlg::ID_LOGIN_FINISHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::GetAsyncKeyState(VK_RETURN);   // forget an earlier press
        // A new dialog for each row, since the ended state and the result stay with the object.
        CPlannedLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, FALSE, TRUE);
        dialog.onRunning = c.act;
        EXPECT_EQ(dialog.DoModal(), c.result);
        // DoModal has destroyed the window by the time it returns, however the run ended.
        EXPECT_EQ(dialog.m_hWnd, nullptr);
    }
}

TEST_F(LoginDlgTest, TheDialogManagersOwnMessagesNeitherHideNorEndIt)
{
    CKvLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    dialog.ShowWindow(SW_SHOW);
    // The default button goes to the dialog manager, which answers for it.
    EXPECT_EQ(dialog.SendMessage(DM_SETDEFID, IDCLOSE), TRUE);
    EXPECT_EQ(dialog.SendMessage(DM_GETDEFID), MAKELRESULT(IDCLOSE, DC_HASDEFID));
    dialog.SendMessage(DM_REPOSITION);
    // Long enough for a close by timer to come through.
    EXPECT_FALSE(PumpUntil([&] { return dialog.IsEnded() || !dialog.IsWindowVisible(); }, 500));
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.IsEnded());
    // It still ends as the user ends it.
    ::GetAsyncKeyState(VK_RETURN);   // forget an earlier press
    dialog.PostMessage(WM_CLOSE);
    // The window was made by Create, so the loop is started by hand. It handles the posted
    // WM_CLOSE and returns that result.
    EXPECT_EQ(dialog.RunModalLoop(), IDCLOSE);
    dialog.DestroyWindow();
}

TEST_F(LoginDlgTest, EnterAloneNeverEndsTheDialogAndAHeldEnterStopsTheCloseUsingTheKeyboard)
{
    CPlannedLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, FALSE, TRUE);
    // Starts as true, so the test fails if the plan is not run at all.
    bool closedWhileHeld = true;
    dialog.onRunning = [&](CPlannedLoginDlg& d) {
        d.PostMessage(WM_KEYDOWN, VK_RETURN, 0);   // through the dialog's keys: OnOK
        // A posted WM_KEYDOWN does not change what GetAsyncKeyState reports. SendInput does, and
        // the refusal to close depends on that state.
        INPUT key = {};
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RETURN;
        ::SendInput(1, &key, sizeof(key));
        // The injected key arrives asynchronously, so the test pumps until the high bit says that
        // Enter is down.
        EXPECT_TRUE(PumpUntil([] { return (::GetAsyncKeyState(VK_RETURN) & 0x8000) != 0; }));
        // Sent and not posted, so the close has been handled when the next line looks at the ended
        // state.
        d.SendMessage(WM_CLOSE);
        closedWhileHeld = d.IsEnded() != FALSE;
        key.ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(1, &key, sizeof(key));
        EXPECT_TRUE(PumpUntil([] { return (::GetAsyncKeyState(VK_RETURN) & 0x8000) == 0; }));
        ::GetAsyncKeyState(VK_RETURN);
        // With the key up and the recent press read away, the same message must end the dialog,
        // which DoModal then reports as IDCLOSE.
        d.PostMessage(WM_CLOSE);
    };
    EXPECT_EQ(dialog.DoModal(), IDCLOSE);
    EXPECT_FALSE(closedWhileHeld);
}

TEST_F(LoginDlgTest, ANewWindowIsOpenedByTheDialogsOwnBrowserAndItsUrlFreedWhenUnhandled)
{
    CKvLoginDlg dialog(nullptr, L"http://127.0.0.1:1/start", kLoginSize, L"T", TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    CComBSTR url(L"http://127.0.0.1:1/popup");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(dialog.NotifyNewWindow(url, url, &cancel), S_OK);
    // Cancelling keeps the browser from opening a window of its own. The address travels to the
    // dialog in a posted message and is navigated once the loop delivers it.
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // The pending count covers the addresses that were posted and not yet picked up: 1 until the
    // pump below runs, then 0.
    EXPECT_EQ(dialog.GetPendingNavigationCount(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return dialog.GetCurrentUrl() == CString(L"http://127.0.0.1:1/popup"); }));
    EXPECT_EQ(dialog.GetPendingNavigationCount(), 0u);

    // Without a place for the cancel flag the new window cannot be stopped, so no navigation is
    // posted and the count stays at 0.
    EXPECT_EQ(dialog.NotifyNewWindow(url, url, nullptr), S_OK);   // only logged
    EXPECT_EQ(dialog.GetPendingNavigationCount(), 0u);
    dialog.NotifyNewWindow(url, url, &cancel);
    EXPECT_EQ(dialog.GetPendingNavigationCount(), 1u);
    // A URL the dialog did not post is neither navigated nor freed.
    CComBSTR foreign(L"http://127.0.0.1:1/foreign");
    EXPECT_EQ(dialog.SendMessage(CKvLoginDlg::WM_LOGIN_NAVIGATE, reinterpret_cast<WPARAM>(foreign.m_str)), 0);
    EXPECT_EQ(dialog.GetPendingNavigationCount(), 1u);
    // Reading the length shows that the text is still intact: 19 characters up to the slash after
    // the port, and 7 for foreign.
    EXPECT_EQ(foreign.Length(), 26u);
    // Windows drops the messages of a destroyed window, so the posted address would be lost with
    // them. The dialog therefore frees what is still pending on its own, and the count returns to
    // 0.
    dialog.DestroyWindow();   // before the loop got to it
    EXPECT_EQ(dialog.GetPendingNavigationCount(), 0u);
}

TEST_F(LoginDlgTest, TheSecureMarkShowsOnlyOnASecurePageFromTheStart)
{
    struct Case { LPCWSTR page; bool marked; };
    const Case cases[] = {
        {L"http://127.0.0.1:1/start", false},
        {L"https://127.0.0.1:1/start", true},
        {L"HTTPS://127.0.0.1:1/start", true},
        {L"about:blank", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.page)));
        CKvLoginDlg dialog(nullptr, c.page, kLoginSize, L"T", TRUE, FALSE, FALSE);
        ASSERT_TRUE(dialog.Create(IDD_LOGIN));
        const HWND mark = ::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_SECURE_MARK);
        // The style bit is read directly, so the answer is about the mark itself and not about
        // whether its parent is on screen.
        auto shown = [&] { return (::GetWindowLongPtrW(mark, GWL_STYLE) & WS_VISIBLE) != 0; };
        // Before any page has loaded, nothing is known to be secure; showing the window does
        // not change that.
        EXPECT_FALSE(shown());
        dialog.ShowWindow(SW_SHOWNORMAL);
        // The condition is never met, so this just handles messages for 100 ms and gives a late
        // painting or layout message the chance to show the mark.
        PumpUntil([] { return false; }, 100);
        EXPECT_FALSE(shown());

        // The page completes as the browser reports it.
        FakeBrowser source;
        FakeDocument document;
        source.document = &document;
        CComBSTR address(c.page);
        VARIANT url = BstrArg(address);
        // Fired at the control and not called on the dialog, so the whole path is used: from the
        // browser's event through the browser window to the dialog's notification.
        FireEvent(dialog.GetBrowserWindow().GetBrowserControl(), DISPID_DOCUMENTCOMPLETE,
                  {DispatchArg(&source), VariantRefArg(&url)});
        EXPECT_EQ(dialog.IsSecure() != FALSE, c.marked);
        EXPECT_EQ(shown(), c.marked);
        // A layout pass after the page has loaded must keep the mark in the state that the page
        // gave it.
        dialog.SendMessage(WM_SIZE, SIZE_RESTORED, 0);
        EXPECT_EQ(shown(), c.marked);
        dialog.DestroyWindow();
    }
}

TEST_F(LoginDlgTest, APageClosingItsWindowIsCancelledAndEndsTheDialog)
{
    CKvLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    FakeBrowser source;
    FakeDocument document;
    source.document = &document;
    CComBSTR address(L"HTTPS://127.0.0.1:1/secure");
    VARIANT url = BstrArg(address);
    CWebBrowser2& control = dialog.GetBrowserWindow().GetBrowserControl();
    FireEvent(control, DISPID_DOCUMENTCOMPLETE, {DispatchArg(&source), VariantRefArg(&url)});
    EXPECT_TRUE(dialog.IsSecure());
    // The completed page alone has not ended the dialog, which ties the result below to the
    // closing event.
    EXPECT_FALSE(dialog.IsEnded());

    VARIANT_BOOL cancel = VARIANT_FALSE;
    // The arguments are the event's own: whether the window is a child window, and the cancel flag
    // by reference. Setting the flag stops the browser from closing under the dialog, which then
    // ends itself in an orderly way.
    FireEvent(control, DISPID_WINDOWCLOSING, {BoolArg(VARIANT_FALSE), BoolRefArg(&cancel)});
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // The dialog has already ended, so the loop returns the stored result at once.
    EXPECT_EQ(dialog.RunModalLoop(), CKvLoginDlg::ID_LOGIN_FINISHED);
    dialog.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Notifications, driven as the browser would send them

TEST_F(LoginDlgTest, TheInterfacePartsCountNoReferences)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog(L"x", TRUE));
    IKvNotifyEvents* events = dialog.get();
    IKvNotifyMimeEvents* mime = dialog.get();
    // Non-null at first, so that the refusal below is seen to clear it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(events->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(events->QueryInterface(IID_IKvNotifyEvents, nullptr), E_NOINTERFACE);
    // Each interface can be reached from the other. They are different bases with different
    // addresses, so the pointer handed out is compared with the converted one.
    ASSERT_EQ(events->QueryInterface(IID_IKvNotifyMimeEvents, &out), S_OK);
    EXPECT_EQ(out, mime);
    ASSERT_EQ(mime->QueryInterface(IID_IKvNotifyEvents, &out), S_OK);
    EXPECT_EQ(out, events);
    // The answers are fixed and no count is kept. A Release that returns 0 does not delete the
    // dialog, whose owner here is the unique_ptr.
    EXPECT_EQ(events->AddRef(), 1u);
    EXPECT_EQ(mime->Release(), 0u);
}

TEST_F(LoginDlgTest, BrowserCreatedStoresTheBrowserAndNavigatesNullsAnswerFail)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
    FakeBrowser browser;
    EXPECT_EQ(dialog->NotifyBrowserCreated(nullptr, &browser), E_FAIL);
    EXPECT_EQ(dialog->NotifyBrowserCreated(reinterpret_cast<HWND>(1), nullptr), E_FAIL);
    // The refused calls must not have taken a reference, or the browser would be kept alive by a
    // dialog that does not use it.
    EXPECT_EQ(browser.refs, 1);
    EXPECT_EQ(dialog->NotifyBrowserCreated(reinterpret_cast<HWND>(1), &browser), S_OK);
    EXPECT_EQ(browser.refs, 2);
    // Destroying the dialog gives back the one reference that it took when it stored the browser.
    dialog.reset();
    EXPECT_EQ(browser.refs, 1);
}

TEST_F(LoginDlgTest, ACloseAddressIsCancelledAlsoWhenPercentEncodedAndFreezesTheBlankPage)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BeforeNavigate(*dialog, L"http://127.0.0.1/page", &cancel);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_EQ(dialog->GetCurrentUrl(), CString(L"http://127.0.0.1/page"));

    BeforeNavigate(*dialog, L"about:blank", &cancel);   // no HTML pending: the URL stays
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_EQ(dialog->GetCurrentUrl(), CString(L"http://127.0.0.1/page"));

    // The address is decoded before it is compared: %3A%2F%2F becomes a colon and two slashes, and
    // only then does the text contain the close entry. The decoded form is also what is stored as
    // the current URL.
    BeforeNavigate(*dialog, L"http://127.0.0.1/done?next=korva%3A%2F%2Fclose", &cancel);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_EQ(dialog->GetCurrentUrl(), CString(L"http://127.0.0.1/done?next=korva://close"));

    // Set back by hand, since the flag still holds TRUE from the call before and would hide a
    // missing answer.
    cancel = VARIANT_FALSE;
    BeforeNavigate(*dialog, L"ABOUT:BLANK", &cancel);   // the close address still decides
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // A null cancel flag has to be tolerated even for an address that would be cancelled.
    EXPECT_EQ(BeforeNavigate(*dialog, L"korva://close", nullptr), S_OK);
}

TEST_F(LoginDlgTest, OnceFinishedTheCurrentUrlIsFrozen)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BeforeNavigate(*dialog, L"korva://close?frob=1", &cancel);
    // This call marks the dialog as finished. Without it the next navigation would replace the
    // current URL.
    EXPECT_TRUE(dialog->CheckFinished(dialog->GetCurrentUrl()));
    cancel = VARIANT_FALSE;
    BeforeNavigate(*dialog, L"http://127.0.0.1/elsewhere", &cancel);
    EXPECT_EQ(dialog->GetCurrentUrl(), CString(L"korva://close?frob=1"));
    // The decision uses the frozen close address and not the new one, so a harmless address is
    // cancelled too.
    EXPECT_EQ(cancel, VARIANT_TRUE);
}

TEST_F(LoginDlgTest, PendingHtmlIsWrittenOnceIntoTheFirstBlankPage)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
    dialog->SetHtml(L"<p>error answer</p>");
    // Setting the text also redirects the start to a blank page, because the text can only be
    // written into a document that exists.
    EXPECT_EQ(dialog->GetStartUrl(), CString(L"about:blank"));
    FakeBrowser browser;
    FakeDocument document;
    ASSERT_EQ(dialog->NotifyBrowserCreated(reinterpret_cast<HWND>(1), &browser), S_OK);

    DocumentComplete(*dialog, L"about:blank");   // no document yet: the text stays pending
    EXPECT_EQ(dialog->GetPendingHtml(), CString(L"<p>error answer</p>"));
    // The document appears after the first completion, so the second one finds both a pending text
    // and a place for it.
    browser.document = &document;
    DocumentComplete(*dialog, L"about:blank");
    EXPECT_EQ(document.written, std::vector<std::wstring>{L"<p>error answer</p>"});
    EXPECT_EQ(document.closes, 0);
    EXPECT_TRUE(dialog->GetPendingHtml().IsEmpty());
    EXPECT_TRUE(dialog->GetCurrentUrl().IsEmpty());
    // The text was used up, so a further blank page adds nothing and the number of writes stays at
    // 1.
    DocumentComplete(*dialog, L"about:blank");
    EXPECT_EQ(document.written.size(), 1u);
    EXPECT_FALSE(dialog->IsEnded());
}

TEST_F(LoginDlgTest, ADocumentOnTheCloseListPostsTheDelayedClose)
{
    CKvLoginDlg dialog(nullptr, L"http://127.0.0.1:1/", kLoginSize, L"T", TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    FakeBrowser browser;
    // Uses the real window, because the delayed close is a message posted to the dialog.
    ASSERT_EQ(dialog.NotifyBrowserCreated(dialog.GetBrowserWindow().m_hWnd, &browser), S_OK);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BeforeNavigate(dialog, L"korva://close?x", &cancel);
    // The completed address is blank, but the close address stored by the navigation before it
    // decides. The browser is told to stop and quit right away, while the dialog itself waits for
    // the delay.
    DocumentComplete(dialog, L"about:blank");
    EXPECT_EQ(browser.calls, (std::vector<std::wstring>{L"Stop", L"Quit"}));
    MSG msg = {};
    // Takes the message out of the queue to read its parameters. It is not dispatched, so the
    // timer of 4000 ms does not start and the dialog stays open.
    ASSERT_TRUE(::PeekMessageW(&msg, dialog.m_hWnd, CKvLoginDlg::WM_LOGIN_DELAYED_CLOSE,
                               CKvLoginDlg::WM_LOGIN_DELAYED_CLOSE, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1188u);
    EXPECT_EQ(msg.lParam, 4000);
    EXPECT_FALSE(dialog.IsEnded());
    dialog.DestroyWindow();
}

TEST_F(LoginDlgTest, CloseDialogWaitsForABusyBrowserOnlyWithinItsBound)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
    FakeBrowser browser;
    browser.busyAnswers = -1;   // busy for ever
    ASSERT_EQ(dialog->NotifyBrowserCreated(reinterpret_cast<HWND>(1), &browser), S_OK);
    DWORD now = 0;
    // The clock moves on by 2500 at each reading, so the wait reaches its bound after a few turns
    // and without real waiting. The bounds on the queries leave room for the exact number of
    // readings.
    const ScopedSeam fastClock(KvSeams::SetTickCountHook, [&] { return now += 2500; });
    dialog->CloseDialog(5, 0);
    EXPECT_TRUE(dialog->IsEnded());
    // The first argument of CloseDialog is the result of the run, even though the browser was
    // still busy.
    EXPECT_EQ(dialog->RunModalLoop(), 5);
    EXPECT_GE(browser.busyQueries, 2);
    EXPECT_LE(browser.busyQueries, 5);
    EXPECT_EQ(browser.calls, (std::vector<std::wstring>{L"Stop", L"Quit"}));
}

TEST_F(LoginDlgTest, TheBrowsersDestructionStopsABusyBrowserAndEndsTheDialog)
{
    // An idle browser is left alone, whereas a busy one is stopped and told to quit. The dialog
    // ends with the same result in both cases.
    for (int busy : {0, 1}) {
        std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
        FakeBrowser browser;
        browser.busyAnswers = busy;
        ASSERT_EQ(dialog->NotifyBrowserCreated(reinterpret_cast<HWND>(1), &browser), S_OK);
        dialog->NotifyBrowserDestroyed(reinterpret_cast<HWND>(1));
        EXPECT_EQ(dialog->RunModalLoop(), CKvLoginDlg::ID_LOGIN_FINISHED);
        EXPECT_EQ(browser.calls, busy ? (std::vector<std::wstring>{L"Stop", L"Quit"}) : std::vector<std::wstring>{});
    }
}

TEST_F(LoginDlgTest, AnXmlAnswerEndsTheDialogAndALaterOneReplacesIt)
{
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog());
    CComPtr<IXMLDOMDocument> first = Load(L"<rsp stat=\"ok\"/>");
    CComPtr<IXMLDOMDocument> second = Load(L"<rsp stat=\"fail\"/>");
    EXPECT_EQ(dialog->NotifyXMLDocument(L"http://127.0.0.1/rest", first), S_OK);
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_EQ(dialog->GetDocument(), first.p);
    // An answer that arrives after the end is still accepted: it replaces the document and leaves
    // the result as it was.
    dialog->NotifyXMLDocument(L"http://127.0.0.1/rest", second);
    EXPECT_EQ(dialog->GetDocument(), second.p);
    EXPECT_EQ(dialog->RunModalLoop(), CKvLoginDlg::ID_LOGIN_FINISHED);

    CStringArray headers;
    // The remaining notifications just answer S_OK. In particular a page title does not replace
    // the dialog's own.
    EXPECT_EQ(dialog->NotifyBegin(L"u", 0, &headers), S_OK);
    EXPECT_EQ(dialog->NotifyProgress(L"u", 1, 2), S_OK);
    EXPECT_EQ(dialog->NotifyData(L"u", nullptr, 0), S_OK);
    EXPECT_EQ(dialog->NotifyEnd(TRUE), S_OK);
    CComBSTR title(L"Page title");
    EXPECT_EQ(dialog->NotifyTitleChange(title), S_OK);
    EXPECT_EQ(dialog->GetTitle(), CString(L"Title"));
}

TEST_F(LoginDlgTest, LoggedNavigationsMaskPostDataTokensAndCookieValues)
{
    const std::wstring start = L"http://127.0.0.1:9/kvcookies/" + kvtest::UniqueName(L"c");
    // The cookie belongs to the path of the start address while the navigation below goes to
    // /login, so the masked sid in the log comes from the cookies of the start address.
    ASSERT_TRUE(::InternetSetCookieW(start.c_str(), L"sid", L"topsecret; expires=Sat,01-Jan-2050 00:00:00 GMT"));
    std::unique_ptr<CKvLoginDlg> dialog(NewDialog(start.c_str()));
    SAFEARRAY* form = ::SafeArrayCreateVector(VT_UI1, 0, 8);
    VARIANT post = Arg(VT_ARRAY | VT_UI1);
    V_ARRAY(&post) = form;
    // The post data goes in as a variant that refers to another variant with a byte array, so the
    // code has to follow the reference before it can recognise the data.
    VARIANT postRef = VariantRefArg(&post);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BeforeNavigate(*dialog, L"http://127.0.0.1/login?auth_token=abc123&password=hunter2", &cancel, &postRef);
    ::SafeArrayDestroy(form);
    EXPECT_TRUE(LoggedContaining(L"PostData: ***"));
    EXPECT_TRUE(LoggedContaining(L"auth_token=******"));
    EXPECT_FALSE(LoggedContaining(L"abc123"));
    EXPECT_TRUE(LoggedContaining(L"sid=***"));
    EXPECT_FALSE(LoggedContaining(L"topsecret"));

    // Emptied first, because the lines logged above would otherwise make the check below fail.
    out.lines.clear();
    out.level = 0;   // logging off: nothing is written, no cookie read
    BeforeNavigate(*dialog, L"http://127.0.0.1/other", &cancel);
    EXPECT_TRUE(out.lines.empty());
}

// ---------------------------------------------------------------------------------------------
// https priming

TEST_F(LoginDlgTest, PrimingAnHttpsHostWhosePageNeverCompletesEndsWithinItsBound)
{
    // Declared outside the block, so the time is judged after both seams have been put back.
    ULONGLONG elapsed = 0;
    {
        const ScopedSeam realPriming(CKvLoginDlg::SetPrimingRunner, nullptr);
        // 0 gives the default back
        const ScopedSeam lifetime(CKvLoginDlg::SetPrimingLifetime, kvtest::kStallTimeoutMs);
        // A host that is already listed is not primed again, so the list has to be empty for a
        // dialog to run.
        CKvHttpFile::ClearHostLists();
        const ULONGLONG start = ::GetTickCount64();
        CKvHttpFile::PrimeHttpsHost(L"https://127.0.0.1:1/services/rest/?method=x");
        elapsed = ::GetTickCount64() - start;
    }
    kvtest::ExpectEndedByOneTimeout(elapsed, kvtest::kStallTimeoutMs);
    // The host is listed although its page did not complete, so a dead host costs the wait once.
    // The entry is the bare name, without port or path.
    ASSERT_EQ(CKvHttpFile::GetPrimedHosts().GetCount(), 1);
    EXPECT_EQ(CKvHttpFile::GetPrimedHosts().GetHead(), CString(L"127.0.0.1"));
    EXPECT_TRUE(LoggedContaining(L"PrimeHttpsHost: https://127.0.0.1"));
    // The lists belong to the process, and a host left in them would suppress the priming in a
    // later test.
    CKvHttpFile::ClearHostLists();
}

TEST_F(LoginDlgTest, APrimingDialogWithoutBrowserEndsAtOnce)
{
    const ScopedSeam realPriming(CKvLoginDlg::SetPrimingRunner, nullptr);
    const ScopedSeam noControl(CKvWebBrowser::SetControlCreator, FailingControl);
    const ULONGLONG start = ::GetTickCount64();
    // Goes to the dialog directly and past the list of primed hosts, so no clearing is needed
    // here.
    CKvLoginDlg::PrimeHost(L"https://127.0.0.1:1");
    EXPECT_LT(::GetTickCount64() - start, kvtest::kAtOnceMs);   // not the priming's 20 s
}

TEST_F(LoginDlgTest, TheRequestsPrimingGoesThroughTheRunner)
{
    CKvHttpFile::ClearHostLists();
    CKvHttpFile::PrimeHttpsHost(L"https://127.0.0.1/x");
    CKvHttpFile::PrimeHttpsHost(L"https://127.0.0.1/y");
    CKvHttpFile::PrimeHttpsHost(L"http://127.0.0.1/z");
    // Of the three requests the first counts, the second finds its host already listed, and the
    // third is not https.
    EXPECT_EQ(g_primings, 1);
    CKvHttpFile::ClearHostLists();
}
