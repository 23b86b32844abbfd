// The hidden Internet settings dialog under Xvfb: the slider and its label, the fields and
// their unsigned data exchange, what OK stores and Cancel does not.
#include "zel/CKvInternetSettings.h"

#include "app/AppTestSupport.h"
#include "app/CKorvaZELApp.h"
#include "app/ScopedResourceLibrary.h"
#include "classlib/Seams.h"
#include "res/resource.h"
#include "support/PrivateCurrentUser.h"
#include "zel/KvSettings.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Store and Stored use this key directly, so the tests check the registry itself and not the
// settings functions' view of it.
const std::wstring kSectionKey = L"Software\\Korva\\KorvaZEL\\Internet_Settings";

// Opens the dialog without a modal loop and drives it by sent messages, so each step is finished
// when its call returns. Members are destroyed in reverse order: the box hook goes before the
// vector it fills, and the dialog before the resources and the app.
class InternetSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before anything is stored: if the redirection failed, the test body does not run
        // and the real user's settings stay untouched.
        ASSERT_TRUE(user.Redirected());
        ASSERT_TRUE(resources.Loaded());
        app.SetRegistryKey(CKorvaZELApp::kRegistryKey);
        app.SetProfileName(CKorvaZELApp::kProfileName);
    }
    void TearDown() override
    {
        // A test may have destroyed the window already or never opened it.
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
    }

    // The dialog shows what is stored at this moment, so Store calls for its first values come
    // before it. A failed assertion here leaves only this function, not the calling test.
    void Open() { ASSERT_TRUE(dialog.Create(IDD_INTERNET_SETTINGS)); }

    std::wstring Field(int id) const
    {
        // Starts empty, so a control that does not exist reads as an empty text.
        wchar_t text[64] = L"";
        ::GetDlgItemTextW(dialog.m_hWnd, id, text, 64);
        return text;
    }
    void Type(int id, const wchar_t* text) { ::SetDlgItemTextW(dialog.m_hWnd, id, text); }
    void MoveSlider(int position)
    {
        // Setting the position by program does not notify the parent, so the scroll message a
        // user's drag would cause is sent by hand, with the position in the high word and the
        // slider as sender.
        dialog.m_BufferSizeSlider.SetPos(position);
        dialog.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                           reinterpret_cast<LPARAM>(dialog.m_BufferSizeSlider.m_hWnd));
    }
    void Press(int command) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0); }

    static void Store(const wchar_t* name, DWORD value)
    {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kSectionKey.c_str(), name, REG_DWORD, &value, sizeof(value));
    }
    static DWORD Stored(const wchar_t* name)
    {
        // A start value that no test expects, so a setting that was not read cannot pass for a
        // stored one.
        DWORD value = 0xDEAD;
        kvtest::ReadRegDword(kSectionKey, name, value);
        return value;
    }

    PrivateCurrentUser user;
    CKorvaZELApp app;
    ScopedResourceLibrary resources{L"korvazel_res-EN.dll"};
    CKvInternetSettings dialog;
    std::vector<std::wstring> boxes;
    // Answers each message box at once, so none waits for a user, and keeps its text for the test
    // to count.
    const ScopedSeam box{KvSeams::SetMessageBoxHook, [this](HWND, LPCWSTR text, LPCWSTR, UINT) {
                             boxes.push_back(text ? text : L"");
                             return IDOK;
                         }};
};

} // namespace

TEST_F(InternetSettingsDialogTest, StoredBufferSizeShowsWholeKilobytesAndOkStoresThem)
{
    Store(L"BufferSize", 5000);
    Open();
    // 5000 / 1024 is 4.88, cut to 4; the label shows 4 * 1024 = 4096.
    EXPECT_EQ(dialog.m_BufferSizeSlider.GetPos(), 4);
    EXPECT_EQ(dialog.m_BufferSizeSlider.GetRangeMin(), 2);
    EXPECT_EQ(dialog.m_BufferSizeSlider.GetRangeMax(), 64);
    EXPECT_EQ(Field(IDC_INET_BUFFERSIZE_LABEL), L"4096");
    // Nothing was stored for these three, so the fields show their defaults.
    EXPECT_EQ(Field(IDC_INET_RETRIES), L"3");
    EXPECT_EQ(Field(IDC_INET_TIMEOUT), L"20000");
    EXPECT_EQ(Field(IDC_INET_CALLBACKTIMEOUT), L"250");
    EXPECT_TRUE(::GetWindowLongPtrW(::GetDlgItem(dialog.m_hWnd, IDC_INET_BUFFERSIZE_LABEL), GWL_STYLE) & WS_BORDER);

    Press(IDOK);
    EXPECT_TRUE(dialog.IsEnded());
    // OK writes the slider's whole kilobytes even though nobody moved it: 5000 becomes 4096.
    EXPECT_EQ(Stored(L"BufferSize"), 4096u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InternetSettingsDialogTest, SliderAtItsEndStoresSixtyFourKilobytes)
{
    Open();
    MoveSlider(64);
    // 64 * 1024 = 65536, one more than 16 bits can hold, so this end would also show a value cut
    // to a word.
    EXPECT_EQ(Field(IDC_INET_BUFFERSIZE_LABEL), L"65536");
    Type(IDC_INET_TIMEOUT, L"4500");   // typed after the move: kept
    Press(IDOK);
    EXPECT_EQ(Stored(L"BufferSize"), 65536u);
    EXPECT_EQ(Stored(L"Timeout"), 4500u);
}

TEST_F(InternetSettingsDialogTest, ASliderMoveReplacesATypedValueWithTheOneShownAtFirst)
{
    Open();
    Type(IDC_INET_RETRIES, L"9");
    MoveSlider(10);
    // The typed 9 had not been taken over when the slider moved, and the move put the earlier 3
    // back into the field. That is why the test above types its time-out after the move.
    EXPECT_EQ(Field(IDC_INET_RETRIES), L"3");
    EXPECT_EQ(Field(IDC_INET_BUFFERSIZE_LABEL), L"10240");
    Press(IDOK);
    EXPECT_EQ(Stored(L"Retries"), 3u);
    EXPECT_EQ(Stored(L"BufferSize"), 10240u);
}

TEST_F(InternetSettingsDialogTest, AFieldThatIsNoNumberIsReportedTwiceAndTheDialogStaysOpen)
{
    Open();
    MoveSlider(8);
    Type(IDC_INET_RETRIES, L" 5 ");
    Type(IDC_INET_TIMEOUT, L"abc");
    Type(IDC_INET_CALLBACKTIMEOUT, L"77");
    // The fields are taken in the order retries, time-out, callback time-out, and "abc" ends the
    // exchange at the second. So 5 is taken with its blanks dropped, while 77 is never read.
    Press(IDOK);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_EQ(boxes.size(), 2u);
    // The values are stored although the dialog stays open: the slider's 8 * 1024 = 8192 and
    // whatever the dialog holds for each field.
    EXPECT_EQ(Stored(L"BufferSize"), 8192u);
    EXPECT_EQ(Stored(L"Retries"), 5u);           // taken before the failing field
    EXPECT_EQ(Stored(L"Timeout"), 20000u);       // the members' earlier values
    EXPECT_EQ(Stored(L"CallbackTimeout"), 250u);
}

TEST_F(InternetSettingsDialogTest, UnsignedFieldsTakeWholeNumbersOnly)
{
    struct Case { const wchar_t* text; bool taken; DWORD value; };
    // 4294967295 is the largest 32-bit value; one more is refused and does not wrap to 0. Blanks
    // around a number are accepted, a sign is not, not even a plus. In refused rows the value
    // column is not used.
    const Case cases[] = {
        {L"0", true, 0},
        {L"4294967295", true, 4294967295u},
        {L"  12  ", true, 12},
        {L"4294967296", false, 0},
        {L"-1", false, 0},
        {L"+1", false, 0},
        {L"1.5", false, 0},
        {L"", false, 0},
        {L"12abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.text));
        // Emptied for each row, so the check below speaks of this row's boxes alone.
        boxes.clear();
        Store(L"Retries", 1);
        // A refused row leaves the dialog open, so the next row types into the same window. From
        // the fourth row on they share one, opened while 1 was stored, and that 1 is what a
        // refusal must leave behind.
        if (!dialog.m_hWnd)
            Open();
        Type(IDC_INET_RETRIES, c.text);
        Press(IDOK);
        EXPECT_EQ(boxes.empty(), c.taken);
        EXPECT_EQ(Stored(L"Retries"), c.taken ? c.value : 1u);
        // An accepted row ends the dialog but its window still exists; destroying it makes the
        // next row open a new one that reads the stored 1 again.
        if (dialog.m_hWnd && dialog.IsEnded())
            dialog.DestroyWindow();
    }
}

TEST_F(InternetSettingsDialogTest, CancelStoresNothing)
{
    // Neither value equals what the test enters later (40 * 1024 = 40960 and 8), so anything
    // stored by Cancel would show.
    Store(L"BufferSize", 16384);
    Store(L"Retries", 2);
    Open();
    MoveSlider(40);
    Type(IDC_INET_RETRIES, L"8");
    Press(IDCANCEL);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(Stored(L"BufferSize"), 16384u);
    EXPECT_EQ(Stored(L"Retries"), 2u);
}

TEST_F(InternetSettingsDialogTest, AnOverrideIsShownStoredOnOkAndStillWins)
{
    kvtest::TempFolder folder;
    // Added before the dialog opens, since the field is filled at that time. The entry names
    // section and value joined by an asterisk.
    app.AddFile(folder.Write(L"o.cfg", "[korvazel-overrides]\r\nInternet_Settings*Timeout=7000\r\n").c_str(), TRUE);
    Open();
    EXPECT_EQ(Field(IDC_INET_TIMEOUT), L"7000");
    Press(IDOK);
    EXPECT_EQ(Stored(L"Timeout"), 7000u);
    // A different number in the registry shows which source wins: the getter still returns the
    // file's 7000, not 1234.
    Store(L"Timeout", 1234);
    EXPECT_EQ(GetInternetTimeout(), 7000);
}

namespace {

// A timer procedure gets no pointer from its caller, so the handle it found reaches the test
// through this variable.
HWND g_shownDialog = nullptr;

// Ends the modal dialog the magic word opened as a user's Cancel would.
// Tests running beside this one may show dialogs of their own: only this thread's count.
BOOL CALLBACK FindSettingsDialog(HWND window, LPARAM found)
{
    // The dialog is recognised by its slider control. TRUE continues the enumeration, FALSE ends
    // it at the first match.
    if (::GetDlgItem(window, IDC_INET_BUFFERSIZE_SLIDER) == nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void CALLBACK CancelTheShownDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindSettingsDialog, reinterpret_cast<LPARAM>(&dialog));
    // Not open yet: the timer stays on and looks again at its next tick. Once the dialog is found
    // the timer is stopped, so Cancel is posted a single time.
    if (!dialog)
        return;
    g_shownDialog = dialog;
    ::KillTimer(nullptr, id);
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

} // namespace

TEST_F(InternetSettingsDialogTest, TheMagicWordsCallbackRunsTheDialogModally)
{
    Store(L"Retries", 6);
    g_shownDialog = nullptr;
    // Without a window the system picks the timer's id, and the callback runs on this thread when
    // a message loop dispatches the timer message. Here that is the dialog's own modal loop, so
    // the timer must be set before the call that blocks.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, CancelTheShownDialog);
    ASSERT_NE(timer, 0u);
    const ULONGLONG start = ::GetTickCount64();
    ShowInternetSettingsDialog();   // until the timer cancels it
    ::KillTimer(nullptr, timer);
    EXPECT_NE(g_shownDialog, nullptr);
    // The handle is kept only to show that the window is gone once the modal call has returned.
    EXPECT_FALSE(::IsWindow(g_shownDialog));
    EXPECT_LT(::GetTickCount64() - start, kvtest::kStepWaitMs);
    EXPECT_EQ(Stored(L"Retries"), 6u);   // cancelled: nothing stored
}
