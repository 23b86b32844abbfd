// The sign-in with the real login dialog on the screen: it shows the authorisation page with the
// community's name as its title and ends when the user closes it; the service then says whether
// access was granted. Here the stand-in grants it as the frob is issued: the page itself cannot
// render without an HTML engine.
#include "FlickrServiceFixture.h"

#include "WindowCloser.h"
#include "zel/KvLoginDlg.h"
#include "tests/app/ScopedResourceLibrary.h"
#include "support/ScopedSeam.h"

namespace {

using LoginDialog = FlickrServiceFixture;

// True when this thread can make a top-level window (a display is there).
bool CanShowWindows()
{
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr);
    if (!window)
        return false;
    ::DestroyWindow(window);
    return true;
}

TEST_F(LoginDialog, ShowsTheAuthorisationPageUntilTheUserClosesIt)
{
    if (!CanShowWindows())
        GTEST_SKIP() << "no display";
    ScopedResourceLibrary resources(L"korvazel_res-EN.dll");
    ASSERT_TRUE(resources.Loaded());
    const ScopedSeam realDialog(KvSetLoginDialogRunner, nullptr);
    // The URL cache is shared with other test processes: this one leaves it alone.
    const ScopedSeam noClearing(CKvLoginDlg::SetCacheClearer, [] {});
    Service().Control(L"/control/auto?on=1");
    Configure({{"community*flickr_name", "Flickr Stand-In Login"}});
    CommunityRef object(Create(&host));

    BOOL authenticated = FALSE;
    {
        // Only this process's window: the test runs on its own and in its whole program at once,
        // and a closer that took the other one's window would leave its own open for ever.
        WindowCloser user(L"Flickr Stand-In Login", 30000, ::GetCurrentProcessId());
        authenticated = object.flickr()->Authenticate(host.Unknown());
        EXPECT_TRUE(user.Closed());
        EXPECT_EQ(user.Rect().right - user.Rect().left, 800);
        EXPECT_EQ(user.Rect().bottom - user.Rect().top, 600);
    }
    EXPECT_TRUE(authenticated);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"flickr.auth.getFrob", "flickr.auth.getToken"}));
    EXPECT_EQ(StoredToken(), std::wstring(object.flickr()->GetToken()));
}

} // namespace
