// The browser host window with the real WebBrowser control under Xvfb, joined to its MIME filter
// part (instances made by the browser's factory report to the browser's owner only while the
// browser lives) and to the accelerator registry (registered while the window lives).
#include "MimeFilterFakes.h"
#include "XmlTestSupport.h"

#include "zel/KvBrowserAccelerator.h"
#include "zel/KvGlobal.h"
#include "zel/KvWebbrowser.h"

#include <shlobj.h>

namespace {

constexpr LPCWSTR kUrl = L"https://127.0.0.1/services/rest/?method=flickr.auth.getToken";
constexpr char kAnswer[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rsp stat=\"ok\"><token>t</token></rsp>";

class BrowserWiringTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        ::CreateDirectoryW(GetSpecialFolderPath(CSIDL_INTERNET_CACHE), nullptr);
        RECT rect = {0, 0, 400, 300};
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW, rect, nullptr, 0));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ::OleUninitialize();
        XmlTest::TearDown();
    }

    HRESULT CreateBrowser(CKvWebBrowser& browser)
    {
        RECT rect = {2, 2, 380, 280};
        return browser.Create(&owner, parent.m_hWnd, &rect, L"title", 0x00F00000);
    }
    // A filter instance as URL monikers make one from the registered factory, started on an
    // answer of its own.
    struct Capture
    {
        FakeNextProtocol next;
        FakeOutgoingSink outgoing;
        FakeBindInfo bind;
        CComPtr<IInternetProtocol> filter;
    };
    static void Start(CKvWebBrowser& browser, Capture& capture)
    {
        IClassFactory* const factory = &browser;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&capture.filter)),
                  S_OK);
        capture.next.body = kAnswer;
        capture.bind.strings[BINDSTRING_URL] = kUrl;
        PROTOCOLFILTERDATA data = {sizeof(data), &capture.outgoing, &capture.next, nullptr, 0};
        ASSERT_EQ(capture.filter->Start(kUrl, &capture.outgoing, &capture.bind, PI_FILTER_MODE,
                                        reinterpret_cast<HANDLE_PTR>(&data)),
                  S_OK);
    }
    // Reads as the browser would, then ends the binding.
    static void Finish(Capture& capture)
    {
        for (int i = 0; i < 20; ++i) {
            char buffer[4096];
            ULONG read = 0;
            if (capture.filter->Read(buffer, sizeof(buffer), &read) != S_OK)
                break;
        }
        EXPECT_EQ(capture.filter->Terminate(0), S_OK);
    }

    CWnd parent;
    RecordingMimeOwner owner;
};

} // namespace

TEST_F(BrowserWiringTest, FilterInstancesReportToTheOwnerOnlyWhileTheBrowserLives)
{
    CKvWebBrowser browser;
    ASSERT_EQ(CreateBrowser(browser), S_OK);

    Capture alive;
    Start(browser, alive);
    Finish(alive);
    EXPECT_EQ(owner.documents, 1);
    EXPECT_NE(owner.documentXml.find(L"<token>t</token>"), std::wstring::npos);
    EXPECT_EQ(owner.data, kAnswer);
    EXPECT_EQ(owner.Count(L"End 1"), 2);   // processed, then terminated

    // An instance still binding when the browser goes tells the owner nothing more.
    Capture late;
    Start(browser, late);
    const size_t told = owner.events.size();
    EXPECT_TRUE(browser.DestroyWindow());
    Finish(late);
    EXPECT_EQ(owner.events.size(), told);

    // Nor does one made afterwards.
    Capture after;
    Start(browser, after);
    Finish(after);
    EXPECT_EQ(owner.events.size(), told);
    EXPECT_EQ(owner.documents, 1);
}

TEST_F(BrowserWiringTest, TheBrowserGivesBackTheOwnersReferenceWhenDestroyed)
{
    const LONG before = owner.refs;
    {
        CKvWebBrowser browser;
        ASSERT_EQ(CreateBrowser(browser), S_OK);
        EXPECT_GT(owner.refs, before);
        EXPECT_TRUE(browser.DestroyWindow());
        EXPECT_EQ(owner.refs, before);
    }
    EXPECT_EQ(owner.refs, before);
}

TEST_F(BrowserWiringTest, TheWindowIsAnAcceleratorEntryUntilTheBrowserGoes)
{
    const size_t entries = GetBrowserAcceleratorCount();
    HWND window = nullptr;
    {
        CKvWebBrowser browser;
        ASSERT_EQ(CreateBrowser(browser), S_OK);
        window = browser.m_hWnd;
        EXPECT_TRUE(IsBrowserAcceleratorRegistered(window));
        EXPECT_EQ(GetBrowserAcceleratorCount(), entries + 1);
        EXPECT_TRUE(IsBrowserAcceleratorHookInstalled());
        // The entry goes with the object, by the handle it was registered with.
        EXPECT_TRUE(browser.DestroyWindow());
        EXPECT_TRUE(IsBrowserAcceleratorRegistered(window));
    }
    EXPECT_FALSE(IsBrowserAcceleratorRegistered(window));
    EXPECT_EQ(GetBrowserAcceleratorCount(), entries);
    if (entries == 0) {
        EXPECT_FALSE(IsBrowserAcceleratorHookInstalled());
    }
}

TEST_F(BrowserWiringTest, ABrowserWhoseWindowIsStillOpenUnregistersAtItsEnd)
{
    HWND window = nullptr;
    {
        CKvWebBrowser browser;
        ASSERT_EQ(CreateBrowser(browser), S_OK);
        window = browser.m_hWnd;
        EXPECT_TRUE(IsBrowserAcceleratorRegistered(window));
    }
    EXPECT_FALSE(IsBrowserAcceleratorRegistered(window));
}
