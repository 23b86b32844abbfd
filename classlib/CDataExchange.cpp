#include "classlib/CDataExchange.h"

#include "classlib/CInvalidArgException.h"
#include "classlib/CWnd.h"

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
