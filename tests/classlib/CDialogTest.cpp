// Dialogs from the resource library's templates: modal and modeless runs, how they end, the
// dialog keys, data exchange and centring.
#include "classlib/CDialog.h"
#include "classlib/CStatic.h"

#include "app/ScopedResourceLibrary.h"
#include "res/resource.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT WM_TEST_END = WM_APP + 1;
constexpr UINT WM_TEST_KEY = WM_APP + 2;
constexpr UINT_PTR kGuardTimer = 77;

// Ends itself in one of several ways once it runs; a guard timer ends any run that hangs.
class CTestDialog : public CDialog
{
public:
    enum class Plan { EndInInit, EndByMessage, Escape, Enter };

    explicit CTestDialog(Plan plan) : CDialog(IDD_LOGIN), m_plan(plan) {}

    static const AFX_MSGMAP* GetThisMessageMap()
    {
        static const AFX_MSGMAP_ENTRY entries[] = {
            AfxMessageEntry<CTestDialog, &CTestDialog::OnTestEnd>(WM_TEST_END),
            AfxMessageEntry<CTestDialog, &CTestDialog::OnTestKey>(WM_TEST_KEY),
            AfxMessageEntry<CTestDialog, &CTestDialog::OnTimer>(WM_TIMER),
        };
        static const AFX_MSGMAP map = {CDialog::GetThisMessageMap(), entries, std::size(entries)};
        return &map;
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LOGIN_STATUS, status);
        DDX_Check(dx, IDC_LOGIN_CHECK, check);
        if (failExchange)
            DDX_Check(dx, 4711, check);   // no such control
        ++exchanges;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(kGuardTimer, kvtest::kStepWaitMs);
        switch (m_plan) {
        case Plan::EndInInit: EndDialog(-1); break;
        case Plan::EndByMessage: PostMessage(WM_TEST_END, 33); break;
        case Plan::Escape: PostMessage(WM_TEST_KEY, VK_ESCAPE); break;
        case Plan::Enter: PostMessage(WM_TEST_KEY, VK_RETURN); break;
        }
        return TRUE;
    }
    void OnOK() override
    {
        ++oks;
        CDialog::OnOK();
    }

    LRESULT OnTestEnd(WPARAM wParam, LPARAM)
    {
        EndDialog(static_cast<int>(wParam));
        return 0;
    }
    LRESULT OnTestKey(WPARAM wParam, LPARAM)
    {
        // As the message loop would see the key: through the dialog's own key handling.
        MSG msg = {status.m_hWnd, WM_KEYDOWN, wParam, 0, 0, {}};
        if (!PreTranslateMessage(&msg))
            ADD_FAILURE() << "the dialog did not take the key";
        return 0;
    }
    LRESULT OnTimer(WPARAM wParam, LPARAM)
    {
        if (wParam == kGuardTimer)
            EndDialog(-2);
        return 0;
    }

    CStatic status;
    int check = BST_CHECKED;
    bool failExchange = false;
    int exchanges = 0;
    int oks = 0;

private:
    Plan m_plan;
};

class CDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(resources.Loaded()); }
    ScopedResourceLibrary resources{L"korvazel_res-EN.dll"};
};

} // namespace

TEST_F(CDialogTest, ADialogEndedWhileItInitialisesEndsItsRunAtOnce)
{
    CTestDialog modal(CTestDialog::Plan::EndInInit);
    EXPECT_EQ(modal.DoModal(), -1);
    EXPECT_EQ(modal.m_hWnd, nullptr);

    CTestDialog modeless(CTestDialog::Plan::EndInInit);
    ASSERT_TRUE(modeless.Create(IDD_LOGIN));
    EXPECT_TRUE(modeless.IsEnded());
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(modeless.RunModalLoop(), -1);
    EXPECT_LT(::GetTickCount64() - start, kvtest::kAtOnceMs);
    EXPECT_FALSE(modeless.IsWindowVisible());
    modeless.DestroyWindow();
}

TEST_F(CDialogTest, EndDialogEndsTheModalRunWithItsResultAndDestroysTheWindow)
{
    CTestDialog dialog(CTestDialog::Plan::EndByMessage);
    EXPECT_EQ(dialog.DoModal(), 33);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.status.m_hWnd, nullptr);   // the control went with its dialog
}

TEST_F(CDialogTest, AModelessDialogRunsInTheCallersLoop)
{
    CTestDialog dialog(CTestDialog::Plan::EndByMessage);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    dialog.ShowWindow(SW_HIDE);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_EQ(dialog.RunModalLoop(), 33);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(dialog.DestroyWindow());
}

TEST_F(CDialogTest, EscapeCancelsAndEnterSavesAndEndsWithOK)
{
    CTestDialog escape(CTestDialog::Plan::Escape);
    EXPECT_EQ(escape.DoModal(), IDCANCEL);
    EXPECT_EQ(escape.oks, 0);

    CTestDialog enter(CTestDialog::Plan::Enter);
    enter.check = BST_UNCHECKED;
    EXPECT_EQ(enter.DoModal(), IDOK);
    EXPECT_EQ(enter.oks, 1);
    EXPECT_EQ(enter.exchanges, 2);   // into the controls at the start, back at OK
}

TEST_F(CDialogTest, DataExchangeMovesTheCheckStateBothWaysAndAFailureAnswersFalse)
{
    CTestDialog dialog(CTestDialog::Plan::EndByMessage);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    EXPECT_NE(dialog.status.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.status.m_hWnd), &dialog.status);
    const HWND check = ::GetDlgItem(dialog.m_hWnd, IDC_LOGIN_CHECK);
    EXPECT_EQ(::SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    ::SendMessageW(check, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.check, BST_UNCHECKED);

    dialog.failExchange = true;
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    dialog.DestroyWindow();
}

TEST_F(CDialogTest, AQuitEndsTheLoopAndIsLeftForTheLoopOutside)
{
    CTestDialog dialog(CTestDialog::Plan::EndByMessage);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN));
    MSG pending;
    while (::PeekMessageW(&pending, dialog.m_hWnd, 0, 0, PM_REMOVE)) {
    }   // the planned end is not wanted here
    ::PostQuitMessage(5);
    EXPECT_EQ(dialog.RunModalLoop(), -1);
    MSG quit = {};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 5u);
    dialog.DestroyWindow();
}

TEST_F(CDialogTest, AMissingTemplateCreatesNothing)
{
    CDialog dialog(4711);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create(4712));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(CDialogTest, CenterWindowPutsTheDialogOverItsOwner)
{
    CTestDialog owner(CTestDialog::Plan::EndByMessage);
    ASSERT_TRUE(owner.Create(IDD_LOGIN));
    owner.SetWindowPos(nullptr, 100, 50, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    owner.ShowWindow(SW_SHOWNA);
    CTestDialog dialog(CTestDialog::Plan::EndByMessage);
    ASSERT_TRUE(dialog.Create(IDD_LOGIN, &owner));
    dialog.SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    dialog.CenterWindow(&owner);
    RECT rect;
    dialog.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 100 + (600 - 200) / 2);
    EXPECT_EQ(rect.top, 50 + (400 - 100) / 2);
    dialog.DestroyWindow();
    owner.DestroyWindow();
}
