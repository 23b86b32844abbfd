// The dialogs as their user meets them, in every language: texts that fit their controls, the
// login dialog's status text clear of its secure-page mark, every field reachable by keyboard
// (tab stop and a mnemonic of its own), every label and prompt translated. Measured with the
// controls' fonts, never from pixels. With KV_SCREENSHOT_DIR set, each dialog's screen is also
// saved there for a person to look at.
#include "BrowserTestSupport.h"

#include "app/CKorvaZELApp.h"
#include "app/ScopedResourceLibrary.h"
#include "classlib/CFileDialog.h"
#include "classlib/CHandleT.h"
#include "classlib/Seams.h"
#include "logging/CKvLogger.h"
#include "logging/ShowSaveLogDialog.h"
#include "res/resource.h"
#include "support/PrivateCurrentUser.h"
#include "support/ScopedSeam.h"
#include "support/ScreenImage.h"
#include "support/WindowDC.h"
#include "zel/CKvInternetSettings.h"
#include "zel/KvLoginDlg.h"

#include <commctrl.h>

#include <atomic>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kvbrowser;

namespace {

const wchar_t* const kLanguages[] = {L"EN", L"DE"};

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
}

bool Is(HWND window, const wchar_t* windowClass)
{
    return _wcsicmp(ClassOf(window).c_str(), windowClass) == 0;
}

// The dialog's own controls in tab (z) order.
std::vector<HWND> ChildrenOf(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Width and height of the text as the control draws it, in its own font.
SIZE DrawnSize(HWND control, const std::wstring& text, UINT flags, int wrapWidth = 0)
{
    kvtest::CWindowDC dc(control);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font ? ::SelectObject(dc.Get(), font) : nullptr;
    RECT rect = {0, 0, wrapWidth, 0};
    ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rect, flags | DT_CALCRECT);
    if (previous)
        ::SelectObject(dc.Get(), previous);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// How far in the control's text starts: the width its leading blanks and tabs take when drawn.
int TextIndent(HWND control)
{
    const std::wstring text = TextOf(control);
    const size_t first = text.find_first_not_of(L" \t");
    if (first == 0 || first == std::wstring::npos)
        return 0;
    const std::wstring mark = text.substr(first, 1);
    const UINT flags = DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX;
    return DrawnSize(control, text.substr(0, first) + mark, flags).cx - DrawnSize(control, mark, flags).cx;
}

RECT ClientRectIn(HWND control, HWND dialog)
{
    RECT rect = {};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A text of a static or a button that does not fit in its control, described; empty when all fit.
std::vector<std::wstring> TextsThatDoNotFit(HWND dialog)
{
    std::vector<std::wstring> cut;
    for (HWND child : ChildrenOf(dialog)) {
        const std::wstring text = TextOf(child);
        if (text.empty() || !(StyleOf(child) & WS_VISIBLE))
            continue;
        RECT client = {};
        ::GetClientRect(child, &client);
        const DWORD style = StyleOf(child);
        const UINT prefix = (Is(child, L"Static") && (style & SS_NOPREFIX)) ? DT_NOPREFIX : 0;
        bool fits = true;
        if (Is(child, L"Button")) {
            // Room for the button's frame, or a check box's box, beside the text.
            const DWORD type = style & BS_TYPEMASK;
            const int room = (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) ? 18 : 6;
            fits = DrawnSize(child, text, DT_SINGLELINE | prefix).cx + room <= client.right;
        } else if (Is(child, L"Static")) {
            const DWORD type = style & SS_TYPEMASK;
            if (type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE))
                fits = DrawnSize(child, text, DT_SINGLELINE | DT_EXPANDTABS | prefix).cx <= client.right;
            else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT)
                fits = DrawnSize(child, text, DT_WORDBREAK | DT_EXPANDTABS | prefix, client.right).cy <= client.bottom;
        }
        if (!fits)
            cut.push_back(text);
    }
    return cut;
}

// The letter after a single '&', lower-cased; 0 when the text has none.
wchar_t MnemonicOf(const std::wstring& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] != L'&')
            return static_cast<wchar_t>(std::towlower(text[i + 1]));
        ++i;
    }
    return 0;
}

bool TakesInput(HWND control)
{
    return Is(control, L"Edit") || Is(control, TRACKBAR_CLASSW);
}

// What keeps a visible control out of reach of the keyboard: no tab stop, or (for a field) no
// label with a mnemonic just before it; a mnemonic used twice, too.
std::vector<std::wstring> KeyboardGaps(HWND dialog)
{
    std::vector<std::wstring> gaps;
    std::map<wchar_t, std::wstring> mnemonics;
    HWND label = nullptr;
    for (HWND child : ChildrenOf(dialog)) {
        const DWORD style = StyleOf(child);
        if (!(style & WS_VISIBLE))
            continue;
        const bool button = Is(child, L"Button");
        if ((TakesInput(child) || button) && !(style & WS_TABSTOP))
            gaps.push_back(L"no tab stop: " + ClassOf(child) + L" " + TextOf(child));
        if (TakesInput(child) && !(label && MnemonicOf(TextOf(label))))
            gaps.push_back(L"no mnemonic before the field " + std::to_wstring(::GetDlgCtrlID(child)));
        const bool plainStatic = Is(child, L"Static") && !(style & SS_NOPREFIX);
        if (plainStatic || button) {
            if (const wchar_t letter = MnemonicOf(TextOf(child))) {
                if (!mnemonics.emplace(letter, TextOf(child)).second)
                    gaps.push_back(L"mnemonic twice: " + mnemonics[letter] + L" and " + TextOf(child));
            }
        }
        label = plainStatic ? child : nullptr;
    }
    return gaps;
}

// Alt and the letter through the dialog's keyboard handling; the window that has the focus then.
HWND PressMnemonic(HWND dialog, wchar_t letter)
{
    MSG message = {dialog, WM_SYSCHAR, static_cast<WPARAM>(letter), 0x20000000, 0, {}};   // Alt down
    ::IsDialogMessageW(dialog, &message);
    return ::GetFocus();
}

std::vector<std::wstring> TextsOf(HWND dialog)
{
    std::vector<std::wstring> texts = {TextOf(dialog)};
    for (HWND child : ChildrenOf(dialog))
        texts.push_back(TextOf(child));
    return texts;
}

// Shows the dialog and lets it paint; then saves the screen when a person asked for it.
void Look(CWnd& dialog, const std::wstring& name)
{
    dialog.ShowWindow(SW_SHOWNORMAL);
    ::UpdateWindow(dialog.m_hWnd);
    PumpUntil([] { return false; }, 300);
    kvtest::SaveScreenWhenAsked(name);
}

// The application object over a private user's profile: where the Internet settings live.
class CProfiledApp
{
public:
    CProfiledApp()
    {
        m_app.SetRegistryKey(CKorvaZELApp::kRegistryKey);
        m_app.SetProfileName(CKorvaZELApp::kProfileName);
    }
    bool Redirected() const { return m_user.Redirected(); }

private:
    PrivateCurrentUser m_user;
    CKorvaZELApp m_app;
};

// Each dialog box of the thread that shows meanwhile, other than the one it was told to leave:
// the screen saved (when asked; the first as <name>, the next ones as <name>-2 ...) and the box
// cancelled. Gives up after a bound, so that no run waits on a window.
class CLookAndCancel
{
public:
    CLookAndCancel(DWORD thread, std::wstring name, HWND leave = nullptr)
        : m_leave(leave), m_worker([this, thread, name] { Run(thread, name); }) {}
    ~CLookAndCancel()
    {
        m_stop = true;
        m_worker.join();
    }
    CLookAndCancel(const CLookAndCancel&) = delete;
    CLookAndCancel& operator=(const CLookAndCancel&) = delete;

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM self)
    {
        CLookAndCancel& look = *reinterpret_cast<CLookAndCancel*>(self);
        if (window != look.m_leave && Is(window, L"#32770") && (StyleOf(window) & WS_VISIBLE)) {
            look.m_box = window;
            return FALSE;
        }
        return TRUE;
    }
    void Run(DWORD thread, const std::wstring& name)
    {
        const DWORD start = ::GetTickCount();
        int seen = 0;
        while (!m_stop && ::GetTickCount() - start < 15000) {
            m_box = nullptr;
            ::EnumThreadWindows(thread, &FindBox, reinterpret_cast<LPARAM>(this));
            const HWND box = m_box;
            if (!box) {
                ::Sleep(50);
                continue;
            }
            ::Sleep(800);   // let it paint
            ++seen;
            kvtest::SaveScreenWhenAsked(seen == 1 ? name : name + L"-" + std::to_wstring(seen));
            ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            ::PostMessageW(box, WM_CLOSE, 0, 0);
            for (int i = 0; i < 100 && ::IsWindow(box) && (StyleOf(box) & WS_VISIBLE); ++i)
                ::Sleep(50);
        }
    }

    const HWND m_leave;
    HWND m_box = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

class DialogLooks : public ::testing::TestWithParam<const wchar_t*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.Loaded());
        ASSERT_TRUE(app.Redirected());
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    }
    void TearDown() override { ::OleUninitialize(); }

    std::wstring Name(const wchar_t* dialog) const { return std::wstring(dialog) + L"-" + GetParam(); }

    ScopedResourceLibrary resources{(std::wstring(L"korvazel_res-") + GetParam() + L".dll").c_str()};
    CProfiledApp app;
};

constexpr SIZE kLoginSize = {800, 600};

} // namespace

TEST_P(DialogLooks, TheLoginStatusTextStartsClearOfTheSecureMarkAndFits)
{
    CKvLoginDlg dialog(nullptr, L"https://127.0.0.1:1/", kLoginSize, L"flickr", TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    dialog.NotifySecureChange(TRUE);   // the mark shown, as on a secure page
    Look(dialog, Name(L"login"));

    const HWND status = ::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_STATUS);
    const HWND mark = ::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_SECURE_MARK);
    ASSERT_TRUE(status && mark);
    const RECT statusRect = ClientRectIn(status, dialog.m_hWnd);
    const RECT markRect = ClientRectIn(mark, dialog.m_hWnd);
    // The layout keeps the mark inside the status line's rectangle ...
    EXPECT_LT(statusRect.left, markRect.left);
    EXPECT_LT(statusRect.top, markRect.top);
    // ... and the text starts to its right, with a little space between.
    const int textLeft = statusRect.left + TextIndent(status);
    EXPECT_GE(textLeft, markRect.right + 4) << "text starts at " << textLeft << ", the mark ends at " << markRect.right;
    // The line does not paint over the mark: it clips the mark out, which lies above it.
    EXPECT_NE(StyleOf(status) & WS_CLIPSIBLINGS, 0u);
    bool markAbove = false;
    for (HWND w = ::GetWindow(status, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
        markAbove = markAbove || w == mark;
    EXPECT_TRUE(markAbove);

    EXPECT_EQ(TextsThatDoNotFit(dialog.m_hWnd), std::vector<std::wstring>{});
    // The browser is reached by tab.
    EXPECT_NE(StyleOf(dialog.GetBrowserWindow().m_hWnd) & WS_TABSTOP, 0u);

    // Made narrower than its text, the line stays one line beside the mark and ends in an ellipsis.
    dialog.SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
    Look(dialog, Name(L"login-narrow"));
    EXPECT_NE(StyleOf(status) & SS_ENDELLIPSIS, 0u);
    dialog.DestroyWindow();
}

TEST_P(DialogLooks, TheInternetSettingsShowEveryTextAndEveryFieldIsReachedByKeyboard)
{
    CKvInternetSettings dialog(nullptr);
    ASSERT_TRUE(dialog.Create(IDD_INTERNET_SETTINGS));
    Look(dialog, Name(L"settings"));
    EXPECT_EQ(TextsThatDoNotFit(dialog.m_hWnd), std::vector<std::wstring>{});
    EXPECT_EQ(KeyboardGaps(dialog.m_hWnd), std::vector<std::wstring>{});

    // Alt and each field's letter take the focus there, as the dialog's keyboard handling does.
    if (!kvtest::ScreenImageFolder().empty()) {
        // For a person to look at: the prompt for a field left empty.
        CLookAndCancel look(::GetCurrentThreadId(), Name(L"settings-prompt"), dialog.m_hWnd);
        ::SetDlgItemTextW(dialog.m_hWnd, IDC_INET_RETRIES, L"");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

    HWND previous = nullptr;
    for (HWND child : ChildrenOf(dialog.m_hWnd)) {
        if (TakesInput(child) && previous) {
            ::SetFocus(::GetDlgItem(dialog.m_hWnd, IDCANCEL));
            EXPECT_TRUE(PressMnemonic(dialog.m_hWnd, MnemonicOf(TextOf(previous))) == child)
                << "field " << ::GetDlgCtrlID(child);
        }
        previous = child;
    }
    dialog.DestroyWindow();
}

TEST_P(DialogLooks, TheSaveLogDialogOffersItsFiltersInTheLanguage)
{
    CKvLogger logger;
    CString filter;
    {
        const ScopedSeam modal(CFileDialog::SetModalHook, [&](CFileDialog& dialog) -> INT_PTR {
            filter = dialog.GetFilterForTest();
            return IDCANCEL;
        });
        ShowSaveLogDialog();
    }
    CString expected;
    expected.LoadString(IDS_SAVELOG_FILTER);
    EXPECT_EQ(filter, expected);

    if (kvtest::ScreenImageFolder().empty())
        return;
    // For a person to look at: the system's dialog with our filters, then our message after saving.
    {
        CLookAndCancel look(::GetCurrentThreadId(), Name(L"savelog"));
        ShowSaveLogDialog();
    }
    const std::wstring path = kvtest::ScreenImageFolder() + L"\\looked.log";
    CLookAndCancel look(::GetCurrentThreadId(), Name(L"savelog-saved"));
    SaveLogExport(logger.GetRingBuffer(), path.c_str(), TRUE);
}

TEST(DialogLanguages, EveryTextOfTheDialogsIsTranslated)
{
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    CProfiledApp app;
    ASSERT_TRUE(app.Redirected());
    // The same in both languages: what is no word, and what German says alike.
    const std::set<std::wstring> alike = {L"", L"OK", L"32768", L"3", L"20000", L"250"};
    std::map<std::wstring, std::vector<std::wstring>> texts;
    for (const wchar_t* language : kLanguages) {
        ScopedResourceLibrary resources((std::wstring(L"korvazel_res-") + language + L".dll").c_str());
        ASSERT_TRUE(resources.Loaded());
        CKvInternetSettings settings(nullptr);
        ASSERT_TRUE(settings.Create(IDD_INTERNET_SETTINGS));
        std::vector<std::wstring> all = TextsOf(settings.m_hWnd);
        settings.DestroyWindow();
        CKvLoginDlg login(nullptr, L"http://127.0.0.1:1/", kLoginSize, nullptr, TRUE, FALSE, TRUE);
        ASSERT_TRUE(login.Create(IDD_LOGIN));
        for (HWND child : ChildrenOf(login.m_hWnd)) {
            if (Is(child, L"Static") || Is(child, L"Button"))   // the browser carries the page's title
                all.push_back(TextOf(child));
        }
        login.DestroyWindow();
        texts[language] = all;
    }
    ASSERT_EQ(texts[L"EN"].size(), texts[L"DE"].size());
    for (size_t i = 0; i < texts[L"EN"].size(); ++i) {
        if (alike.count(texts[L"EN"][i]) == 0)
            EXPECT_NE(texts[L"EN"][i], texts[L"DE"][i]);
    }
    ::OleUninitialize();
}

TEST(DialogLanguages, TheClassLibrarysPromptsComeInTheLanguage)
{
    CProfiledApp app;
    ASSERT_TRUE(app.Redirected());
    std::vector<std::wstring> boxes;
    const ScopedSeam box(KvSeams::SetMessageBoxHook, [&](HWND, LPCWSTR text, LPCWSTR, UINT) {
        boxes.push_back(text ? text : L"");
        return IDOK;
    });
    std::map<std::wstring, std::vector<std::wstring>> shown;
    for (const wchar_t* language : kLanguages) {
        ScopedResourceLibrary resources((std::wstring(L"korvazel_res-") + language + L".dll").c_str());
        ASSERT_TRUE(resources.Loaded());
        boxes.clear();
        // A field left empty in the Internet settings, then OK.
        CKvInternetSettings settings(nullptr);
        ASSERT_TRUE(settings.Create(IDD_INTERNET_SETTINGS));
        ::SetDlgItemTextW(settings.m_hWnd, IDC_INET_RETRIES, L"");
        settings.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        settings.DestroyWindow();
        // A log that cannot be saved where the user chose.
        CKvLogger logger;
        SaveLogExport(logger.GetRingBuffer(), L"Z:\\no-such-folder-here\\korvazel.log", TRUE);
        ASSERT_GE(boxes.size(), 2u);
        shown[language] = {boxes.front(), boxes.back()};
    }
    EXPECT_EQ(shown[L"EN"][0], L"Enter a whole number of 0 or more.");
    EXPECT_EQ(shown[L"DE"][0], L"Bitte geben Sie eine ganze Zahl ab 0 ein.");
    EXPECT_NE(shown[L"EN"][1].find(L"korvazel.log"), std::wstring::npos);
    EXPECT_NE(shown[L"DE"][1].find(L"korvazel.log"), std::wstring::npos);
    EXPECT_NE(shown[L"DE"][1], shown[L"EN"][1]);
}

TEST(ScreenImage, IsABitmapFileOfTheScreensSize)
{
    wchar_t folder[MAX_PATH] = L"";
    wchar_t path[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, folder);
    ::GetTempFileNameW(folder, L"kvs", 0, path);
    ASSERT_TRUE(kvtest::SaveScreenImage(path));
    std::vector<BYTE> bytes(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
    CFileHandle file(::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr));
    const DWORD size = ::GetFileSize(file, nullptr);
    file.Close();
    ::DeleteFileW(path);
    const auto* head = reinterpret_cast<const BITMAPFILEHEADER*>(bytes.data());
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data() + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(head->bfType, 0x4D42);
    EXPECT_EQ(head->bfSize, size);
    EXPECT_EQ(info->biWidth, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(info->biHeight, ::GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(info->biBitCount, 24);
    EXPECT_EQ(head->bfOffBits + info->biSizeImage, size);
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLooks, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return info.param[0] == L'D' ? std::string("DE") : std::string("EN");
                         });
