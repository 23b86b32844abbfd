#pragma once
// A dialog from a template of the resource library (AfxGetResourceHandle), run modally by
// DoModal, or created modelessly (Create) and then run by the caller's own RunModalLoop.
// EndDialog ends either; a dialog that ended before its loop runs (inside OnInitDialog, for
// instance) makes the loop return at once with that result.
//
// Enter and Esc arrive as the commands IDOK and IDCANCEL: OnOK saves the data and ends with
// IDOK, OnCancel ends with IDCANCEL. Derived classes override DoDataExchange for UpdateData.
#include <windows.h>

#include "classlib/CDataExchange.h"
#include "classlib/CWnd.h"

class CDialog : public CWnd
{
public:
    // RunModalLoop: show the dialog when the loop starts.
    static constexpr DWORD MLF_SHOWONIDLE = 0x0001;

    CDialog() noexcept;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) noexcept;
    ~CDialog() override;

    // The result given to EndDialog; -1 when the window cannot be created.
    virtual INT_PTR DoModal();
    // The window, modeless and without being shown unless the template says so.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Dispatches the thread's messages until the dialog ends; answers the result.
    INT_PTR RunModalLoop(DWORD flags = 0);
    void EndDialog(int result);
    // TRUE once EndDialog was called for the current run.
    BOOL IsEnded() const { return m_bEnded; }

    // Controls to members (TRUE) or members to controls (FALSE); FALSE when the exchange failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    // Members to controls; TRUE lets the system set the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Gives the dialog's keys (Tab, Enter, Esc) their meaning; TRUE when the message was used.
    virtual BOOL PreTranslateMessage(MSG* msg);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL CreateFromTemplate(UINT templateId, HWND parent);
    LRESULT OnCommandOK(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommandCancel(WPARAM wParam, LPARAM lParam);

    INT_PTR m_nModalResult;
    BOOL m_bEnded;
};
