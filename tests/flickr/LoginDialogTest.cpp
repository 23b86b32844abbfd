// The sign-in with the real login dialog on the screen: it shows the authorisation page with the
// community's name as its title and ends when the user closes it; the service then says whether
// access was granted. Here the stand-in grants it as the frob is issued: the page itself cannot
// render without an HTML engine.
#include "FlickrServiceFixture.h"

#include "tests/app/ScopedResourceLibrary.h"

#include <atomic>
#include <thread>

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

// Closes the window with the title as a user would, once it is visible; gives up after the time.
class WindowCloser
{
public:
    WindowCloser(const wchar_t* title, DWORD timeoutMs)
        : m_thread([this, title, timeoutMs] {
              for (DWORD waited = 0; waited < timeoutMs && !m_stop; waited += 20) {
                  const HWND window = ::FindWindowW(nullptr, title);
                  if (window && ::IsWindowVisible(window)) {
                      ::GetWindowRect(window, &m_rect);
                      m_closed = true;
                      ::PostMessageW(window, WM_CLOSE, 0, 0);
                      return;
                  }
                  ::Sleep(20);
              }
          })
    {
    }
    ~WindowCloser()
    {
        m_stop = true;
        m_thread.join();
    }
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;

    bool Closed() const { return m_closed; }
    const RECT& Rect() const { return m_rect; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    RECT m_rect = {};
    std::thread m_thread;
};

TEST_F(LoginDialog, ShowsTheAuthorisationPageUntilTheUserClosesIt)
{
    if (!CanShowWindows())
        GTEST_SKIP() << "no display";
    ScopedResourceLibrary resources(L"korvazel_res-EN.dll");
    ASSERT_TRUE(resources.Loaded());
    KvSetLoginDialogRunner(nullptr);   // the real dialog
    Service().Control(L"/control/auto?on=1");
    Configure({{"community*flickr_name", "Flickr Stand-In Login"}});
    CommunityRef object(Create(&host));

    BOOL authenticated = FALSE;
    {
        WindowCloser user(L"Flickr Stand-In Login", 30000);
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
