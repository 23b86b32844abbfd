#include "classlib/CDialog.h"

#include "classlib/CException.h"
#include "classlib/ModuleState.h"

CDialog::CDialog() noexcept : CDialog(0, nullptr) {}

CDialog::CDialog(UINT templateId, CWnd* parent) noexcept
    : m_nIDTemplate(templateId), m_pParentWnd(parent), m_nModalResult(-1), m_bEnded(FALSE)
{
}

CDialog::~CDialog() = default;

const AFX_MSGMAP* CDialog::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {
        AfxMessageEntry<CDialog, &CDialog::OnCommandOK>(WM_COMMAND, IDOK),
        AfxMessageEntry<CDialog, &CDialog::OnCommandCancel>(WM_COMMAND, IDCANCEL),
    };
    return AfxMessageMapOf<CDialog, CWnd>(entries);
}

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND parent)
{
    if (m_hWnd)
        return FALSE;
    const HINSTANCE resources = AfxGetResourceHandle();
    const HRSRC found = ::FindResourceW(resources, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    const HGLOBAL loaded = found ? ::LoadResource(resources, found) : nullptr;
    const auto* dialogTemplate = loaded ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
    if (!dialogTemplate)
        return FALSE;
    m_nIDTemplate = templateId;
    m_nModalResult = -1;
    m_bEnded = FALSE;
    const HWND hWnd = ::CreateDialogIndirectParamW(AfxGetInstanceHandle(), dialogTemplate, parent, &CDialog::AfxDlgProc,
                                                   reinterpret_cast<LPARAM>(this));
    if (!hWnd) {
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

INT_PTR CALLBACK CDialog::AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog)
        return FALSE;
    // From here on every message passes the object first; the dialog manager is its default.
    dialog->SubclassWindow(hWnd);
    try {
        return dialog->OnInitDialog();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_pParentWnd = parent;
    return CreateFromTemplate(templateId, parent ? parent->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal()
{
    const HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    const bool disableParent = parent && ::IsWindowEnabled(parent);
    if (disableParent)
        ::EnableWindow(parent, FALSE);

    m_nModalResult = -1;
    INT_PTR result = -1;
    if (CreateFromTemplate(m_nIDTemplate, parent))
        result = RunModalLoop(MLF_SHOWONIDLE);

    if (disableParent) {
        ::EnableWindow(parent, TRUE);
        ::SetActiveWindow(parent);
    }
    if (m_hWnd)
        DestroyWindow();
    // What happens while the window is destroyed does not change the run's result.
    return result;
}

INT_PTR CDialog::RunModalLoop(DWORD flags)
{
    if (!m_hWnd || m_bEnded)
        return m_nModalResult;
    if (flags & MLF_SHOWONIDLE)
        ShowWindow(SW_SHOWNORMAL);
    MSG msg;
    while (!m_bEnded && m_hWnd) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            // The quit belongs to the loop outside this one.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return m_nModalResult;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return m_hWnd && ::IsDialogMessageW(m_hWnd, msg);
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_bEnded = TRUE;
    // Wakes the loop that waits for a message.
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT CDialog::OnCommandOK(WPARAM, LPARAM)
{
    OnOK();
    return 0;
}

LRESULT CDialog::OnCommandCancel(WPARAM, LPARAM)
{
    OnCancel();
    return 0;
}
