#pragma once
// The context of one data exchange between a dialog's controls and its members (UpdateData).
// DDX_ functions take it first; a failed exchange calls Fail(), which ends the exchange and
// makes UpdateData answer FALSE. Further DDX_ functions build on PrepareCtrl the same way.
#include <windows.h>

class CString;
class CWnd;

class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    // The control's window; a missing control fails the exchange.
    HWND PrepareCtrl(int id);
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;   // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    int m_idLastControl;
};

// Ties the control to the window object once (its messages then pass through the object).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A check box's state (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE).
void DDX_Check(CDataExchange* dx, int id, int& value);
// A control's text.
void DDX_Text(CDataExchange* dx, int id, CString& value);
// An unsigned whole number in decimal. A text that is not one (blanks around it allowed) is
// reported in a message box and fails the exchange; the member keeps its value then.
void DDX_Text(CDataExchange* dx, int id, UINT& value);
// The number in the text, FALSE for anything but an unsigned whole number that fits in 32 bits.
BOOL AfxParseUnsigned(LPCWSTR text, UINT& value);
