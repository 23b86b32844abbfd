#include "classlib/CDataExchange.h"

#include "classlib/AfxMessageBox.h"
#include "classlib/CInvalidArgException.h"
#include "classlib/ClasslibPrompts.h"
#include "classlib/CString.h"
#include "classlib/CWnd.h"

#include <cwctype>

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_idLastControl(0)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    m_idLastControl = id;
    const HWND control = (m_pDlgWnd && m_pDlgWnd->m_hWnd) ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control)
        Fail();
    return control;
}

void CDataExchange::Fail()
{
    AfxThrowInvalidArgException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd)
        return;
    const HWND hWnd = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(hWnd))
        dx->Fail();
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

namespace {

CString ControlText(HWND control)
{
    const int length = ::GetWindowTextLengthW(control);
    CString text;
    ::GetWindowTextW(control, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
    return text;
}

} // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = ControlText(control);
    } else {
        ::SetWindowTextW(control, value);
    }
}

BOOL AfxParseUnsigned(LPCWSTR text, UINT& value)
{
    if (text == nullptr)
        return FALSE;
    while (iswspace(*text))
        ++text;
    if (*text < L'0' || *text > L'9')
        return FALSE;   // a sign, nothing, or no digit
    unsigned long long number = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        number = number * 10 + static_cast<unsigned>(*text - L'0');
        if (number > 0xFFFFFFFFULL)
            return FALSE;
    }
    while (iswspace(*text))
        ++text;
    if (*text != L'\0')
        return FALSE;
    value = static_cast<UINT>(number);
    return TRUE;
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        CString text;
        text.Format(L"%u", value);
        ::SetWindowTextW(control, text);
        return;
    }
    UINT parsed = 0;
    if (!AfxParseUnsigned(ControlText(control), parsed)) {
        AfxMessageBox(AfxLoadPrompt(AFX_IDP_PARSE_UNSIGNED, L"Enter a whole number of 0 or more."), MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = parsed;
}
